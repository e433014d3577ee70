# Finds MPFI, interval arithmetic over MPFR, and the libraries it needs
# (MPFR, GMP). Debian's libmpfi-dev ships no pkg-config file, so the header
# and the libraries are looked for by name.
#
# Defines MPFI_FOUND and the imported target MPFI::MPFI, which carries the
# include folder and links MPFR and GMP after MPFI, as static linking needs.
find_path(MPFI_INCLUDE_DIR mpfi.h)
find_library(MPFI_LIBRARY mpfi)
find_library(MPFI_MPFR_LIBRARY mpfr)
find_library(MPFI_GMP_LIBRARY gmp)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MPFI REQUIRED_VARS MPFI_LIBRARY MPFI_INCLUDE_DIR MPFI_MPFR_LIBRARY
                                                     MPFI_GMP_LIBRARY)
mark_as_advanced(MPFI_INCLUDE_DIR MPFI_LIBRARY MPFI_MPFR_LIBRARY MPFI_GMP_LIBRARY)

if(MPFI_FOUND AND NOT TARGET MPFI::MPFI)
  add_library(MPFI::MPFI UNKNOWN IMPORTED)
  set_target_properties(
    MPFI::MPFI
    PROPERTIES IMPORTED_LOCATION "${MPFI_LIBRARY}"
               INTERFACE_INCLUDE_DIRECTORIES "${MPFI_INCLUDE_DIR}"
               INTERFACE_LINK_LIBRARIES "${MPFI_MPFR_LIBRARY};${MPFI_GMP_LIBRARY}")
endif()
