# Built-in content packages: content/json -> Pkg/json.data (entries "json/<file>") and
# content/game -> Pkg/game.data (entries named by their path under content/game, unpacked
# into the writable data directory). Output goes to the packaged read-only data directory.
set(PETALUNE_BUILTIN_PKG_VERSION "1" CACHE STRING "version written into the built-in content packages")
set(PETALUNE_PKG_OUT_DIR "${CMAKE_BINARY_DIR}/packages/Pkg")
file(MAKE_DIRECTORY "${PETALUNE_PKG_OUT_DIR}")

function(petalune_package name prefix)
  set(src "${CMAKE_SOURCE_DIR}/content/${name}")
  if(NOT IS_DIRECTORY "${src}")
    # A missing folder packs to an empty package; the glob below notices when it appears.
    set(src "${CMAKE_BINARY_DIR}/packages/empty")
    file(MAKE_DIRECTORY "${src}")
  endif()
  file(GLOB_RECURSE inputs CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/content/${name}/*")
  # The list of inputs as a file: it changes (and so repacks) when a file is added or removed.
  set(manifest "${CMAKE_BINARY_DIR}/packages/${name}.inputs")
  string(REPLACE ";" "\n" manifestText "${inputs}")
  file(CONFIGURE OUTPUT "${manifest}" CONTENT "${manifestText}\n" @ONLY)
  set(out "${PETALUNE_PKG_OUT_DIR}/${name}.data")
  set(prefixArgs "")
  if(prefix)
    set(prefixArgs --prefix "${prefix}")
  endif()
  add_custom_command(
    OUTPUT "${out}"
    COMMAND $<TARGET_FILE:pkgtool> pack --name ${name} --version ${PETALUNE_BUILTIN_PKG_VERSION}
            --out "${out}" ${prefixArgs} "${src}"
    DEPENDS pkgtool ${inputs} "${manifest}"
    COMMENT "Packing content package ${name}"
    VERBATIM)
  set(PETALUNE_PACKAGE_FILES ${PETALUNE_PACKAGE_FILES} "${out}" PARENT_SCOPE)
endfunction()

set(PETALUNE_PACKAGE_FILES "")
petalune_package(json "json/")
petalune_package(game "")
add_custom_target(packages ALL DEPENDS ${PETALUNE_PACKAGE_FILES})
# Whatever links the game can count on the built-in packages being there.
add_dependencies(petalune_game packages)
