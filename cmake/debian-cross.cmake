# Cross-building with Debian's cross compilers (the g++-<triplet> packages), the tests run
# under qemu-user. MIRELKA_CROSS_TRIPLET names the target (aarch64-linux-gnu,
# s390x-linux-gnu); MIRELKA_CROSS_SYSROOT, optional, is a folder with that architecture's
# libraries unpacked from Debian's packages (scripts/cross-check.sh puts utf8proc and the
# C library's gconv modules there).
set(CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MIRELKA_CROSS_TRIPLET MIRELKA_CROSS_SYSROOT)
if(NOT MIRELKA_CROSS_TRIPLET)
  message(FATAL_ERROR "set MIRELKA_CROSS_TRIPLET, e.g. -DMIRELKA_CROSS_TRIPLET=aarch64-linux-gnu")
endif()
set(CMAKE_SYSTEM_NAME Linux)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR "${MIRELKA_CROSS_TRIPLET}")
set(CMAKE_C_COMPILER ${MIRELKA_CROSS_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MIRELKA_CROSS_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${MIRELKA_CROSS_TRIPLET} ${MIRELKA_CROSS_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config sees only the target's own libraries: none of the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "${MIRELKA_CROSS_SYSROOT}/usr/lib/${MIRELKA_CROSS_TRIPLET}/pkgconfig")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${MIRELKA_CROSS_SYSROOT}")
# The target's C library comes from the cross compiler's own folder (QEMU_LD_PREFIX, which
# a qemu started by a test for the program it runs reads too). The tests learn which
# emulator runs them (MIRELKA_TEST_EMULATOR): they start the converter through it, and
# leave out the few things an emulator does not do as the machine would.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-${CMAKE_SYSTEM_PROCESSOR}
                                  -E QEMU_LD_PREFIX=/usr/${MIRELKA_CROSS_TRIPLET}
                                  -L /usr/${MIRELKA_CROSS_TRIPLET}
                                  -E MIRELKA_TEST_EMULATOR=qemu-${CMAKE_SYSTEM_PROCESSOR})
# The character-set converters that iconv loads, where the sysroot has them (the cross
# compiler's C library comes without).
set(gconv "${MIRELKA_CROSS_SYSROOT}/usr/lib/${MIRELKA_CROSS_TRIPLET}/gconv")
if(MIRELKA_CROSS_SYSROOT AND EXISTS "${gconv}")
  list(APPEND CMAKE_CROSSCOMPILING_EMULATOR -E GCONV_PATH=${gconv})
endif()
