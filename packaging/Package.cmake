# The Debian package, built by CPack from the install rules: `cpack -G DEB`
# in a build folder, or `bash scripts/package.sh` from the source folder.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME sivia)
set(CPACK_PACKAGE_VENDOR "the sivia developers")
set(CPACK_PACKAGE_CONTACT "the sivia developers <developers@sivia.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "guaranteed parameter estimation by set inversion, in a window")
set(CPACK_PACKAGE_DESCRIPTION
    "A small desktop program that shows set inversion with interval analysis at
work. A two-parameter Gaussian model is confronted with six interval
measurements; the user types how many of them are outliers and sees either
the paving of the parameter plane (boxes proved feasible, proved infeasible,
undecided) or the measurements with the model curves of the feasible boxes.
Every bound is computed in double precision by the program's own interval
arithmetic.

The package holds the window (sivia), which saves its picture as PNG, SVG
or PDF, plain or as an annotated figure, and the headless renderer
(sivia-render), which draws either view without a display in the same
formats or as a trace of its drawing calls, and writes what the paving
found: a summary (JSON), every box (CSV or JSON) and a rigorous
re-check of every verdict.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries come from the binaries themselves; the font and the Wayland
# platform plugin are loaded at run time, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Directories the package creates, with the permissions Debian expects
# whatever the umask of the build.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)
