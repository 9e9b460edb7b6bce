# The hardening flags a Debian package build uses (dpkg-buildflags with every
# hardening feature: fortify, stack protector, format checks, relro, bindnow),
# for every build type but Debug, whose -O0 would defeat _FORTIFY_SOURCE.
# The build type keeps choosing -O and -g; the file-prefix map is left out so
# that every checkout compiles with the same command lines and shares ccache's
# results (the package's binaries carry no debug information anyway).
option(LODORIN_DEBIAN_BUILDFLAGS "Build with the hardening flags of dpkg-buildflags" ON)
find_program(LODORIN_DPKG_BUILDFLAGS dpkg-buildflags)
if(LODORIN_DEBIAN_BUILDFLAGS AND LODORIN_DPKG_BUILDFLAGS)
    # The caller's DEB_BUILD_MAINT_OPTIONS wins, as in a package build.
    set(maint_options "$ENV{DEB_BUILD_MAINT_OPTIONS}")
    if(maint_options STREQUAL "")
        set(maint_options "hardening=+all")
    endif()
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=${maint_options}
                    ${LODORIN_DPKG_BUILDFLAGS} --get ${kind}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-(g.*|O.*|f(file|debug|macro)-prefix-map=.*)$")
        set(LODORIN_DEBIAN_${kind} ${flags})
    endforeach()
    set(not_debug "$<NOT:$<CONFIG:Debug>>")
    add_compile_options("$<${not_debug}:${LODORIN_DEBIAN_CPPFLAGS};${LODORIN_DEBIAN_CXXFLAGS}>")
    add_link_options("$<${not_debug}:${LODORIN_DEBIAN_LDFLAGS}>")
    message(STATUS "dpkg-buildflags: ${LODORIN_DEBIAN_CPPFLAGS};${LODORIN_DEBIAN_CXXFLAGS};${LODORIN_DEBIAN_LDFLAGS}")
endif()
