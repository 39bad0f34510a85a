# The web version: the same engine, game and host compiled with emscripten against the libraries
# tools/web/build-libs.sh made from Debian sources (PETALUNE_WEB_LIBS). The targets below stand
# for the desktop's packages under the same names.
set(PETALUNE_WEB_LIBS "" CACHE PATH "prefix of the web libraries (tools/web/build-libs.sh)")
if(NOT EXISTS "${PETALUNE_WEB_LIBS}/lib/libSDL2.a")
  message(FATAL_ERROR "PETALUNE_WEB_LIBS must name the prefix tools/web/build-libs.sh filled")
endif()
set(lib "${PETALUNE_WEB_LIBS}/lib")
set(inc "${PETALUNE_WEB_LIBS}/include")

# The header-only libraries come from the Debian packages, without the rest of /usr/include.
set(hostHeaders "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${hostHeaders}")
foreach(dir nlohmann spdlog fmt CLI date tweeny)
  if(NOT EXISTS "${hostHeaders}/${dir}")
    file(CREATE_LINK "/usr/include/${dir}" "${hostHeaders}/${dir}" SYMBOLIC)
  endif()
endforeach()

add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
target_include_directories(PkgConfig::SDL2 INTERFACE "${inc}/SDL2" "${inc}")
target_link_libraries(PkgConfig::SDL2 INTERFACE "${lib}/libSDL2_ttf.a" "${lib}/libSDL2_image.a"
  "${lib}/libSDL2_mixer.a" "${lib}/libfreetype.a" "${lib}/libz.a" "${lib}/libSDL2.a")
add_library(SQLite::SQLite3 INTERFACE IMPORTED)
target_include_directories(SQLite::SQLite3 INTERFACE "${inc}")
target_link_libraries(SQLite::SQLite3 INTERFACE "${lib}/libsqlite3.a")
add_library(LibLZMA::LibLZMA INTERFACE IMPORTED)
target_include_directories(LibLZMA::LibLZMA INTERFACE "${inc}")
target_link_libraries(LibLZMA::LibLZMA INTERFACE "${lib}/liblzma.a")
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json INTERFACE "${hostHeaders}")
add_library(spdlog::spdlog INTERFACE IMPORTED)
target_include_directories(spdlog::spdlog INTERFACE "${hostHeaders}")
target_compile_definitions(spdlog::spdlog INTERFACE SPDLOG_HEADER_ONLY SPDLOG_FMT_EXTERNAL FMT_HEADER_ONLY
  SPDLOG_NO_THREAD_ID)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 INTERFACE "${hostHeaders}")
# The browser fetches; the page runs on one thread.
add_library(CURL::libcurl INTERFACE IMPORTED)
add_library(OpenSSL::Crypto INTERFACE IMPORTED)
add_library(Threads::Threads INTERFACE IMPORTED)

# Exceptions are used by the game. No WebAssembly tail calls (-mtail-call): this toolchain's
# tail call frees the caller's stack frame before the callee reads a by-value struct copied into
# it (every this-adjusting thunk of a second base passing an Index does so), and the callee gets
# garbage. The routines need none. The toolchain's libc++ lacks the floating-point <charconv>
# calls: the fill supplies them.
add_compile_options(-fexceptions -Wno-deprecated-experimental-coroutine
  "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-include ${CMAKE_SOURCE_DIR}/engine/platform/web/CharconvFill.h>")
add_link_options(-fexceptions)
