# utf8proc, which the program and the converter share for their close letters: as the
# target mirelka_utf8proc. Its static library where there is one that links (an option, on
# by default): the shared one is loaded and bound at every start, a twenty-fifth of a short
# lookup's time, although a plain ASCII search text needs nothing of it. A distribution's
# package turns it off, so that updates of the system's utf8proc reach the programs
# (debian/rules does).
option(MIRELKA_STATIC_UTF8PROC "Link utf8proc's static library where it is found" ON)
pkg_check_modules(UTF8PROC REQUIRED IMPORTED_TARGET libutf8proc)
add_library(mirelka_utf8proc INTERFACE)
set(utf8proc_archive "")
if(MIRELKA_STATIC_UTF8PROC)
  find_library(MIRELKA_UTF8PROC_ARCHIVE NAMES libutf8proc.a HINTS ${UTF8PROC_LIBRARY_DIRS})
  if(MIRELKA_UTF8PROC_ARCHIVE)
    # Only an archive built to go into a position-independent program will do.
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_INCLUDES ${UTF8PROC_INCLUDE_DIRS})
    set(CMAKE_REQUIRED_LIBRARIES ${MIRELKA_UTF8PROC_ARCHIVE})
    check_cxx_source_compiles("
#include <utf8proc.h>
int main() { return utf8proc_tolower(65) == 97 ? 0 : 1; }" MIRELKA_UTF8PROC_ARCHIVE_LINKS)
    unset(CMAKE_REQUIRED_INCLUDES)
    unset(CMAKE_REQUIRED_LIBRARIES)
    if(MIRELKA_UTF8PROC_ARCHIVE_LINKS)
      set(utf8proc_archive ${MIRELKA_UTF8PROC_ARCHIVE})
    endif()
  endif()
endif()
if(utf8proc_archive)
  target_include_directories(mirelka_utf8proc INTERFACE ${UTF8PROC_INCLUDE_DIRS})
  target_link_libraries(mirelka_utf8proc INTERFACE ${utf8proc_archive})
  message(STATUS "utf8proc: linked statically (${utf8proc_archive})")
else()
  target_link_libraries(mirelka_utf8proc INTERFACE PkgConfig::UTF8PROC)
endif()
