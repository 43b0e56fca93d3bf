# The Debian package: `make package` writes build/submarining_<version>_<arch>.deb.
# Its Depends come from the binaries' shared libraries (dpkg-shlibdeps), with
# the one package no library pulls in: the fonts the figures are drawn with.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME submarining)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_CONTACT "The submarining developers <submarining@users.noreply.github.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "evaluate sled simulations for submarining under the lap belt")
set(CPACK_PACKAGE_DESCRIPTION
    "Submarining reads the results of human-body-model sled simulations (the
solver's binout files and the model's keyword file) and evaluates whether the
pelvis slides under the lap belt, for one run or for a design-of-experiments
batch of hundreds of runs. It scores the predictions against observed labels,
draws the distance histories and scatter plots, and writes an xlsx workbook
and a self-contained HTML report. It compares two evaluations, calibrates the
indicators against the labels and ranks the design parameters that drive
submarining. A window (submarining) and a command-line tool (submarining-cli).")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://github.com/submarining/submarining")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
# Only what the install rules of packaging/ name.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
