# Read by cpack as it packs. So that the same commit always gives the same
# .deb, byte for byte, the package's times come from the source and not
# from the clock: cpack stamps every member of the package's archives, and
# the control files, with SOURCE_DATE_EPOCH, and leaves the gzip headers
# without a time. Where the builder gives no SOURCE_DATE_EPOCH, it is the
# time of the last commit.
if("$ENV{SOURCE_DATE_EPOCH}" STREQUAL "")
  set(commit_time "")
  if(CPACK_QUILLMARK_GIT)
    execute_process(COMMAND ${CPACK_QUILLMARK_GIT} -C ${CPACK_QUILLMARK_SOURCE_DIR}
        log -1 --format=%ct
      OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
  if(commit_time MATCHES "^[0-9]+$")
    set(ENV{SOURCE_DATE_EPOCH} ${commit_time})
  else()
    message(WARNING "Neither SOURCE_DATE_EPOCH nor a git history: "
      "the package carries the time of its packing.")
  endif()
endif()
