# The second Debian package of the CPack run, python3-lumivex: the component "python" of
# python/CMakeLists.txt. Everything else stays in the component CMake calls Unspecified, which
# is the package lumivex. Included by packaging/CMakeLists.txt before CPack.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_SOURCE_DIR}/packaging/changelog
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/python3-lumivex COMPONENT python)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL Unspecified python)
set(CPACK_DEBIAN_UNSPECIFIED_PACKAGE_NAME lumivex)
set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-lumivex)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
math(EXPR python_next_minor "${LUMIVEX_PYTHON_VERSION_MINOR} + 1")
# The module is built for this interpreter's version and against NumPy's C interface.
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
  "python3 (>= ${LUMIVEX_PYTHON_VERSION_MAJOR}.${LUMIVEX_PYTHON_VERSION_MINOR}~), python3 (<< ${LUMIVEX_PYTHON_VERSION_MAJOR}.${python_next_minor}), python3-numpy, python3-numpy-abi9")
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-dask, python3-distributed")
# With components, each package has a description of its own; CPack puts the one summary line
# of CPACK_PACKAGE_DESCRIPTION_SUMMARY above both.
set(CPACK_DEBIAN_UNSPECIFIED_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION
  "The Python 3 package lumivex applies Lumivex's exact operations to NumPy
arrays: grayscale, threshold and Otsu's threshold, inversion, 3x3 median
filter, binary dilation and erosion, Sobel and Prewitt edges, with the same
bytes as lumivex-cli and without the global interpreter lock. It reads and
writes BMP, JPEG, PNG, TIFF and Netpbm files. lumivex.dask runs the operations
on chunked dask arrays and on batches of files on a distributed cluster.")
list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/python/finish_staging.cmake)
