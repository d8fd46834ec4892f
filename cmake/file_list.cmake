# Run at install time, after every other rule: writes VK_FILE_LIST (a path relative to the
# installation) naming every file installed, itself included, in name order.
set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
file(GLOB_RECURSE files RELATIVE ${root} ${root}/*)
list(APPEND files ${VK_FILE_LIST})
list(REMOVE_DUPLICATES files)
list(SORT files)
list(JOIN files "\n" text)
file(WRITE ${root}/${VK_FILE_LIST} "${text}\n")
message(STATUS "Installing: ${root}/${VK_FILE_LIST}")
