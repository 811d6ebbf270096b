# Run by CPack on its staging tree after packaging/finish_staging.cmake, which also gzips
# python3-lumivex's changelog: the compiled module stripped as dh_strip strips a shared library
# (symbols not needed for linking, .comment and .note).
file(GLOB_RECURSE modules "${CPACK_TEMPORARY_DIRECTORY}/*.so")
list(FILTER modules INCLUDE REGEX "/dist-packages/lumivex/[^/]+\\.so$")
foreach(module IN LISTS modules)
  execute_process(
    COMMAND strip --strip-unneeded --remove-section=.comment --remove-section=.note "${module}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
