# Builds the Debian package of a finished build, unpacks it into a scratch root with
# dpkg -x, checks its fields and files, and runs the unpacked wayfold-cli --version.
#   cmake -DBUILD_DIR=... -DWORK_DIR=... -DVERSION=... -DCPACK=... -P CheckPackage.cmake
file(REMOVE_RECURSE "${WORK_DIR}")
execute_process(COMMAND "${CPACK}" -G DEB -B "${WORK_DIR}/out" --config "${BUILD_DIR}/CPackConfig.cmake"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cpack failed: ${output}")
endif()
file(GLOB debs "${WORK_DIR}/out/*.deb")
list(LENGTH debs count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package, found: ${debs}")
endif()

execute_process(COMMAND dpkg-deb --field "${debs}" Package Version Depends Recommends
                OUTPUT_VARIABLE fields RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg-deb cannot read ${debs}")
endif()
foreach(expected "Package: wayfold\n" "Version: ${VERSION}\n" "libqt6widgets6" "fonts-" "Recommends: qt6-translations-l10n")
  string(FIND "${fields}" "${expected}" at)
  if(at LESS 0)
    message(FATAL_ERROR "the package's fields lack '${expected}':\n${fields}")
  endif()
endforeach()

set(root "${WORK_DIR}/root")
execute_process(COMMAND dpkg -x "${debs}" "${root}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dpkg -x failed")
endif()
set(files
  usr/bin/wayfold
  usr/bin/wayfold-cli
  usr/share/man/man1/wayfold-cli.1.gz
  usr/share/applications/wayfold.desktop
  usr/share/icons/hicolor/scalable/apps/wayfold.svg
  usr/share/icons/hicolor/48x48/apps/wayfold.png)
foreach(file ${files})
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "not in the package: ${file}")
  endif()
endforeach()

execute_process(COMMAND "${root}/usr/bin/wayfold-cli" --version
                OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version STREQUAL "wayfold-cli ${VERSION}\n")
  message(FATAL_ERROR "the unpacked wayfold-cli --version said '${version}' (status ${result})")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
