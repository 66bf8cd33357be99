# Installs the build into scratch DESTDIRs and checks that every file a
# desktop needs stands where the desktop, udev, systemd, libinput and the
# programs themselves look for it, and that every desktop entry starts an
# installed program. Once under the configured prefix, and once under each
# of two prefixes given at install time (`cmake --install --prefix`), which
# the entries must follow. Run by CTest (packaging_install).

cmake_minimum_required(VERSION 3.25)

set(missing "")
function(expect path)
    if(NOT EXISTS "${DESTDIR}${path}")
        set(missing "${missing}\n  ${path}" PARENT_SCOPE)
    endif()
endfunction()

# The folders udev and systemd read their files from.
if(NOT UDEV_RULES_DIR MATCHES "^(/etc/udev|/run/udev|/usr/lib/udev|/lib/udev)/rules\\.d/?$")
    set(missing "${missing}\n  the udev rule in a folder udev reads (not ${UDEV_RULES_DIR})")
endif()
if(NOT MODULES_LOAD_DIR MATCHES "^(/etc|/run|/usr/lib|/lib)/modules-load\\.d/?$")
    set(missing "${missing}\n  the module list in a folder systemd reads (not ${MODULES_LOAD_DIR})")
endif()
file(GLOB rules "${SOURCE_DIR}/*.rules")
file(GLOB quirks "${SOURCE_DIR}/*.quirks")
if(NOT rules)
    set(missing "${missing}\n  a udev rule in ${SOURCE_DIR}")
endif()
if(NOT quirks)
    set(missing "${missing}\n  a libinput quirk in ${SOURCE_DIR}")
endif()

# (name, prefix given at install time or "" for the configured one)
foreach(case "configured|" "usr|/usr" "opt|/opt/orvane-tablet")
    string(REPLACE "|" ";" case "${case}")
    list(GET case 0 name)
    list(GET case 1 prefix)
    set(DESTDIR "${SCRATCH}/${name}")
    set(args "")
    set(installed "${PREFIX}")
    if(prefix)
        set(args --prefix "${prefix}")
        set(installed "${prefix}")
    endif()
    file(REMOVE_RECURSE "${DESTDIR}")
    execute_process(COMMAND ${CMAKE_COMMAND} -E env "DESTDIR=${DESTDIR}" ${CMAKE_COMMAND} --install "${BUILD_DIR}"
                            ${args}
                    RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot install into ${DESTDIR} (prefix ${installed}): ${errors}")
    endif()

    set(bin "${installed}/${BINDIR}")
    set(share "${installed}/${DATADIR}")
    foreach(program OrvaneTabletDriver OrvaneTabletSetting)
        expect("${bin}/${program}")
    endforeach()
    # Where the programs look: ../share/orvane-tablet/resources beside their folder.
    expect("${bin}/../share/orvane-tablet/resources/strings/en/Localizable.json")
    expect("${bin}/../share/orvane-tablet/resources/strings/zh-Hans/Localizable.json")
    # The settings application's pictures, looked up by name.
    expect("${bin}/../share/orvane-tablet/resources/images/T1S.svg")
    expect("${bin}/../share/orvane-tablet/resources/images/T5N.svg")
    # The setup guides that both programs open inside the settings
    # application's install path.
    expect("${bin}/../share/orvane-tablet/resources/MacOS_Setup_En.pdf")
    expect("${bin}/../share/orvane-tablet/resources/MacOS_Setup_CN.pdf")
    expect("${share}/applications/com.orvane.OrvaneTabletSetting.desktop")
    expect("${AUTOSTART_DIR}/com.orvane.OrvaneTabletDriver.desktop")
    foreach(file ${rules})
        get_filename_component(file "${file}" NAME)
        expect("${UDEV_RULES_DIR}/${file}")
    endforeach()
    foreach(file ${quirks})
        get_filename_component(file "${file}" NAME)
        expect("${QUIRKS_DIR}/${file}")
    endforeach()
    expect("${MODULES_LOAD_DIR}/orvane-tablet.conf")
    if(EXISTS "${DESTDIR}${MODULES_LOAD_DIR}/orvane-tablet.conf")
        file(STRINGS "${DESTDIR}${MODULES_LOAD_DIR}/orvane-tablet.conf" modules REGEX "^[^#]")
        if(NOT modules STREQUAL "uinput")
            set(missing "${missing}\n  ${MODULES_LOAD_DIR}/orvane-tablet.conf loads '${modules}', not uinput")
        endif()
    endif()

    # Every entry, wherever it went, starts a program of this install: its
    # Exec and TryExec name the program's path under the prefix, which
    # exists in the DESTDIR as an executable file.
    file(GLOB_RECURSE entries LIST_DIRECTORIES false "${DESTDIR}/*.desktop")
    if(NOT entries)
        set(missing "${missing}\n  a desktop entry anywhere")
    endif()
    foreach(entry ${entries})
        file(RELATIVE_PATH shown "${DESTDIR}" "${entry}")
        file(STRINGS "${entry}" lines REGEX "^(Exec|TryExec)=")
        list(LENGTH lines count)
        if(NOT count EQUAL 2)
            set(missing "${missing}\n  /${shown}: one Exec and one TryExec (has: ${lines})")
        endif()
        foreach(line ${lines})
            string(REGEX REPLACE "^[A-Za-z]+=([^ ]*).*$" "\\1" program "${line}")
            execute_process(COMMAND test -f "${DESTDIR}${program}" -a -x "${DESTDIR}${program}"
                            RESULT_VARIABLE notExecutable)
            if(NOT program MATCHES "^${bin}/[^/]+$" OR notExecutable)
                set(missing "${missing}\n  /${shown}: '${line}' is no program installed in ${bin}")
            endif()
        endforeach()
    endforeach()
    if(missing)
        message(FATAL_ERROR "the install into ${DESTDIR} (prefix ${installed}) lacks:${missing}")
    endif()
    message(STATUS "install into ${DESTDIR} (prefix ${installed}): complete")
endforeach()
