# Builds that depend only on the sources: no build or source folder names in the objects (debug
# information and __FILE__ included) and, on Windows, no link time stamp in the PE headers. Two
# clean builds of a commit in different folders give the same bytes.
add_compile_options("-ffile-prefix-map=${PROJECT_SOURCE_DIR}=source"
                    "-ffile-prefix-map=${PROJECT_BINARY_DIR}=build")
if(WIN32)
  add_link_options("LINKER:--no-insert-timestamp")
endif()
