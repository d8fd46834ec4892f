// The whole vessel interface.
#pragma once

#include "frame/api/oapi.h"
#include "frame/api/types.h"
#include "frame/api/vessel.h"
