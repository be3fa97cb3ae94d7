# Run by cpack on the files it staged for the Debian package, before it packs
# them: what Debian asks of a package beyond what `cmake --install` installs.
set(root "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")

# Manual pages compressed, with no name or time in the header, so that the
# same sources give the same package.
file(GLOB pages "${root}/share/man/man*/*.[1-9]")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9n "${page}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The programs, already stripped, lose the compiler's notes as well, as
# Debian strips its own.
file(GLOB programs "${root}/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_VANTREL_STRIP}" --remove-section=.comment --remove-section=.note "${program}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The copyright and the changelog, readable by all whatever the umask.
set(doc "${root}/share/doc/${CPACK_PACKAGE_NAME}")
file(MAKE_DIRECTORY "${doc}")
file(COPY_FILE "${CPACK_VANTREL_DEBIAN_DIR}/copyright" "${doc}/copyright")
execute_process(COMMAND gzip -9n -c "${CPACK_VANTREL_DEBIAN_DIR}/changelog" OUTPUT_FILE "${doc}/changelog.gz"
                COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD "${doc}/copyright" "${doc}/changelog.gz" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(CHMOD "${root}/share/doc" "${doc}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                                      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
