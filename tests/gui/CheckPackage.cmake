# Builds the Debian package of a finished build, unpacks it into a scratch root with
# dpkg -x, checks its fields and files, validates its desktop entry and file types,
# runs the unpacked wayfold-cli --version and wayfold --version, and has lintian find
# no errors in it.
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
execute_process(COMMAND dpkg-deb --field "${debs}" Maintainer OUTPUT_VARIABLE maintainer)
if(NOT maintainer MATCHES "^Wayfold developers <[^@ >]+@[^@ >]+>" OR maintainer MATCHES "example\\.(org|com)")
  message(FATAL_ERROR "the maintainer field does not name the project: ${maintainer}")
endif()
foreach(expected "Package: wayfold\n" "Version: ${VERSION}-1\n" "libqt6widgets6" "libqt6network6" "fonts-"
                 "Recommends: qt6-translations-l10n")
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
  usr/share/man/man1/wayfold.1.gz
  usr/share/man/man1/wayfold-cli.1.gz
  usr/share/applications/wayfold.desktop
  usr/share/mime/packages/wayfold.xml
  usr/share/doc/wayfold/copyright
  usr/share/doc/wayfold/changelog.Debian.gz
  usr/share/icons/hicolor/scalable/apps/wayfold.svg
  usr/share/icons/hicolor/48x48/apps/wayfold.png)
foreach(file ${files})
  if(NOT EXISTS "${root}/${file}")
    message(FATAL_ERROR "not in the package: ${file}")
  endif()
endforeach()

# The desktop entry as desktop environments read it: valid, opening files, for every
# file type the package describes.
execute_process(COMMAND desktop-file-validate "${root}/usr/share/applications/wayfold.desktop"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR output MATCHES "error:")
  message(FATAL_ERROR "desktop-file-validate: ${output}")
endif()
file(READ "${root}/usr/share/applications/wayfold.desktop" desktop)
string(REGEX MATCH "\nMimeType=([^\n]*)" mime_line "${desktop}")
set(mime_types "${CMAKE_MATCH_1}")
if(NOT desktop MATCHES "\nExec=wayfold %F\n" OR mime_types STREQUAL "")
  message(FATAL_ERROR "the desktop entry does not open files of its types")
endif()
file(READ "${root}/usr/share/mime/packages/wayfold.xml" mime_package)
string(REPLACE ";" "\n" mime_types "${mime_types}")
string(REGEX MATCHALL "[^\n]+" mime_types "${mime_types}")
foreach(type ${mime_types})
  string(FIND "${mime_package}" "<mime-type type=\"${type}\">" at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry names ${type}, which the MIME package does not describe")
  endif()
endforeach()
foreach(extension mps gdb gpx gtm evo wtr fit kml kmz tcx)
  string(FIND "${mime_package}" "<glob pattern=\"*.${extension}\"/>" at)
  if(at LESS 0)
    message(FATAL_ERROR "the MIME package has no type for *.${extension}")
  endif()
endforeach()
# shared-mime-info takes the file: it builds a database from it.
file(MAKE_DIRECTORY "${WORK_DIR}/mime/packages")
file(COPY "${root}/usr/share/mime/packages/wayfold.xml" DESTINATION "${WORK_DIR}/mime/packages")
execute_process(COMMAND update-mime-database "${WORK_DIR}/mime" RESULT_VARIABLE result ERROR_VARIABLE output)
if(NOT result EQUAL 0 OR NOT EXISTS "${WORK_DIR}/mime/application/x-garmin-mps.xml" OR output MATCHES "[Ee]rror|[Ww]arning")
  message(FATAL_ERROR "update-mime-database refused the MIME package: ${output}")
endif()

execute_process(COMMAND "${root}/usr/bin/wayfold" --version
                OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version STREQUAL "wayfold ${VERSION}\n")
  message(FATAL_ERROR "the unpacked wayfold --version said '${version}' (status ${result})")
endif()

# Debian's own checks: no errors (warnings are for the maintainer to weigh).
find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message(FATAL_ERROR "lintian is not installed (scripts/packages.txt names it)")
endif()
execute_process(COMMAND "${LINTIAN}" --allow-root --tag-display-limit 0 "${debs}"
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(output MATCHES "(^|\n)E: ")
  message(FATAL_ERROR "lintian found errors in the package:\n${output}")
endif()

execute_process(COMMAND "${root}/usr/bin/wayfold-cli" --version
                OUTPUT_VARIABLE version RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT version STREQUAL "wayfold-cli ${VERSION}\n")
  message(FATAL_ERROR "the unpacked wayfold-cli --version said '${version}' (status ${result})")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
