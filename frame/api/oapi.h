// Application functions of the host, the library functions and the Windows pieces.
#pragma once

#include "frame/api/types.h"
#include "frame/api/vessel.h"

// ---- Vessels and bodies. Any time.
VK_API OBJHANDLE oapiCreateVessel(const char *name, const char *classname,
                                  const VESSELSTATUS &status);  // joins from the next frame
VK_API DWORD oapiGetVesselCount();
VK_API OBJHANDLE oapiGetVesselByIndex(DWORD index);  // creation order
VK_API void oapiGetEngineStatus(OBJHANDLE hVessel, ENGINESTATUS *es);
VK_API OBJHANDLE oapiGetObjectByName(const char *name);  // vessel or body; null if none
VK_API OBJHANDLE oapiGetGbodyByName(const char *name);   // celestial body; null if none
VK_API void oapiGetGlobalPos(OBJHANDLE hObj, VECTOR3 *pos);
VK_API void oapiGetRelativePos(OBJHANDLE hObj, OBJHANDLE hRef, VECTOR3 *pos);  // obj - ref

// ---- Scenario files. Reading only from clbkLoadStateEx, writing only from clbkSaveState.
VK_API bool oapiReadScenario_nextline(FILEHANDLE scn, char *&line);  // false at the block's end
VK_API void oapiWriteScenario_string(FILEHANDLE scn, const char *item, const char *string);
VK_API void oapiWriteScenario_int(FILEHANDLE scn, const char *item, int i);

// ---- Time and surfaces. Any time.
VK_API double oapiGetSimTime();
VK_API double oapiGetTimeAcceleration();
VK_API double oapiGetPlanetCurrentRotation(OBJHANDLE hPlanet);  // radians about global +y
VK_API bool oapiGetEquPos(OBJHANDLE hVessel, double *longitude, double *latitude, double *radius);
VK_API bool oapiGetHeading(OBJHANDLE hVessel, double *heading);

// ---- Library functions and the Windows pieces: on Windows the system's own (kernel32,
// gdi32), elsewhere stand-ins defined by the host.
using HINSTANCE = struct InstanceTag *;  // a module's base address
using FARPROC = void (*)();

#ifdef _WIN32
#define VK_SYSTEM __declspec(dllimport) __stdcall
#else
#define VK_SYSTEM VK_API
#endif

extern "C" {
// Called by a module's library glue when it is loaded.
VK_API void InitLib(HINSTANCE hModule);
// "Mon DD YYYY" as a comparable number.
VK_API int Date2Int(const char *date);
// Looks up a function among a module's own exports; null if it has none of that name.
FARPROC VK_SYSTEM GetProcAddress(HINSTANCE hModule, const char *name);
// HUD text: set the colour (0x00BBGGRR) and draw len characters at (x, y).
COLORREF VK_SYSTEM SetTextColor(HDC hdc, COLORREF color);
BOOL VK_SYSTEM TextOutA(HDC hdc, int x, int y, const char *text, int len);
}

// Key scan codes used by the vessels.
inline constexpr DWORD OAPI_KEY_LSHIFT = 0x2A;
inline constexpr DWORD OAPI_KEY_RSHIFT = 0x36;
inline constexpr DWORD OAPI_KEY_LCONTROL = 0x1D;
inline constexpr DWORD OAPI_KEY_G = 0x22;
inline constexpr DWORD OAPI_KEY_J = 0x24;
inline constexpr DWORD OAPI_KEY_K = 0x25;
inline constexpr DWORD OAPI_KEY_V = 0x2F;
inline constexpr DWORD OAPI_KEY_B = 0x30;
