# vdp_add_plugin(<target> FILE <library file name> SOURCES ... [LIBS ...])
# A plug-in library for the host: loaded from Plug-Ins/, its only export GetPlugIn.
function(vdp_add_plugin target)
  cmake_parse_arguments(ARG "" "FILE" "SOURCES;LIBS" ${ARGN})
  add_library(${target} MODULE ${ARG_SOURCES})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME "${ARG_FILE}"
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${VDP_PLUGIN_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    BUILD_RPATH "$ORIGIN/../lib")
  target_link_options(${target} PRIVATE
    "-Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/plugin_exports.map"
    "-Wl,--no-undefined")
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} vdphost_sdk)
  set_property(GLOBAL APPEND PROPERTY VDP_PLUGIN_TARGETS ${target})
endfunction()
