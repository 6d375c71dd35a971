# Generated sources, included by the top CMakeLists.txt.
#
# The driver's consistency-token table: read from resources/bnd/*.bnd (the
# one source of the tokens) into generated/cli_package_tokens.h, made again
# whenever a bind file or the script changes.

file(GLOB VYR_BIND_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/bnd/*.bnd)
set(VYR_PACKAGE_TOKENS_HEADER ${CMAKE_BINARY_DIR}/generated/cli_package_tokens.h)
set(VYR_PACKAGE_TOKENS_STAMP ${CMAKE_BINARY_DIR}/generated/cli_package_tokens.stamp)

# The script rewrites the header only when its content changes (so an edit
# of a section's SQL does not rebuild the driver); the stamp records the run.
add_custom_command(OUTPUT ${VYR_PACKAGE_TOKENS_STAMP}
  BYPRODUCTS ${VYR_PACKAGE_TOKENS_HEADER}
  COMMAND ${CMAKE_COMMAND} -DBND_DIR=${CMAKE_SOURCE_DIR}/resources/bnd -DOUT=${VYR_PACKAGE_TOKENS_HEADER}
          -P ${CMAKE_SOURCE_DIR}/cmake/package_tokens.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${VYR_PACKAGE_TOKENS_STAMP}
  DEPENDS ${VYR_BIND_FILES} ${CMAKE_SOURCE_DIR}/cmake/package_tokens.cmake
  COMMENT "Generating the package consistency-token table"
  VERBATIM)
add_custom_target(vyr_package_tokens DEPENDS ${VYR_PACKAGE_TOKENS_STAMP})

if(TARGET vyrcli_obj)
  add_dependencies(vyrcli_obj vyr_package_tokens)
endif()

# The bind-file tests compare the header with the files; their target is
# defined after this file is included, so it is wired up at the end of the
# directory.
function(vyr_wire_package_tokens_test)
  if(TARGET test_platform_abind)
    add_dependencies(test_platform_abind vyr_package_tokens)
    target_include_directories(test_platform_abind PRIVATE ${CMAKE_BINARY_DIR}/generated)
  endif()
endfunction()
cmake_language(DEFER CALL vyr_wire_package_tokens_test)

# The driver's dialog resources: resources/dialogs/vyrcli.dlg as a string in
# generated/cli_dialog_resources.h.
set(VYR_DIALOG_FILE ${CMAKE_SOURCE_DIR}/resources/dialogs/vyrcli.dlg)
set(VYR_DIALOG_HEADER ${CMAKE_BINARY_DIR}/generated/cli_dialog_resources.h)
set(VYR_DIALOG_STAMP ${CMAKE_BINARY_DIR}/generated/cli_dialog_resources.stamp)
add_custom_command(OUTPUT ${VYR_DIALOG_STAMP}
  BYPRODUCTS ${VYR_DIALOG_HEADER}
  COMMAND ${CMAKE_COMMAND} -DIN=${VYR_DIALOG_FILE} -DOUT=${VYR_DIALOG_HEADER}
          -P ${CMAKE_SOURCE_DIR}/cmake/dialog_resources.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${VYR_DIALOG_STAMP}
  DEPENDS ${VYR_DIALOG_FILE} ${CMAKE_SOURCE_DIR}/cmake/dialog_resources.cmake
  COMMENT "Generating the dialog resources"
  VERBATIM)
add_custom_target(vyr_dialog_resources DEPENDS ${VYR_DIALOG_STAMP})
if(TARGET vyrcli_obj)
  add_dependencies(vyrcli_obj vyr_dialog_resources)
endif()
