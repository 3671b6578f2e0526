# ---------------------------------------------------------------------------
# Debian packages with CPack (cpack -G DEB in a build configured with
# -DCMAKE_INSTALL_PREFIX=/usr, which CPack checks), split as Debian splits such a project: one
# package for each install component below. Dependencies on other packages
# come from dpkg-shlibdeps; the desktop's caches (MIME, desktop entries,
# icons, gdk-pixbuf loaders, manual pages) are refreshed by the file triggers
# their own packages declare, the library's by the ldconfig trigger.
# ---------------------------------------------------------------------------
include(GNUInstallDirs)
set(ZAM_PACKAGE_MAINTAINER "zamview developers <zamview@example.org>"
    CACHE STRING "The Maintainer field of the Debian packages")

# component|package|section|summary, for the components this build installs
set(zam_deb_packages
  "common|zamview-common|graphics|file types and grey palette of ZAM animations and TAV streams"
  "tools|zamtool|graphics|command-line tool and thumbnailer for ZAM animations and TAV streams"
  "library|libzamdecoder1|libs|decoding library for ZAM animations and TAV streams"
  "development|libzamdecoder-dev|libdevel|decoding library for ZAM animations and TAV streams - development files")
if(ZAM_GUI)
  list(APPEND zam_deb_packages
    "viewer|zamview|graphics|viewer for ZAM animations and TAV streams"
    "qtplugin|qt6-zam-image-plugin|graphics|Qt 6 image format plugin for ZAM animations and TAV streams")
endif()
if(TARGET pixbufloader-zam)
  list(APPEND zam_deb_packages
    "pixbuf|zam-pixbuf-loader|graphics|gdk-pixbuf loader for ZAM animations and TAV streams")
endif()
if(ZAM_PYTHON_INSTALL_DIR)
  list(APPEND zam_deb_packages
    "python|python3-zamdecoder|python|Python module for ZAM animations and TAV streams, with a Pillow plugin")
endif()

set(zam_deb_about "ZAM files (version 1 one-bit, version 2 four greys) and TAV streams (1, 2, 4 or
8 bits with a palette) are the little animated images made for mobile
telephone handsets.")
set(zam_deb_description_common "${zam_deb_about}

This package tells the desktop both file types and holds the palette that
4-bit files without a palette of their own are shown with.")
set(zam_deb_description_viewer "${zam_deb_about}

zamview plays them in a multiple-document window, zooms them and shows
their properties.")
set(zam_deb_description_tools "${zam_deb_about}

zamtool prints their properties and writes their frames and objects as PNG
files; zam-thumbnailer makes the file managers' thumbnails of them.")
set(zam_deb_description_pixbuf "${zam_deb_about}

This loader lets programs built on gdk-pixbuf (image viewers of GNOME and
Xfce, gThumb) open them, animations included.")
set(zam_deb_description_qtplugin "${zam_deb_about}

This plugin lets every Qt 6 program read them with QImageReader and play
them with QMovie.")
set(zam_deb_description_library "${zam_deb_about}

This library decodes them into palette-indexed frames, with their palettes,
frame durations and looping, for programs in C and C++.")
set(zam_deb_description_development "${zam_deb_about}

This package holds the headers, the static library, the CMake package
(find_package(ZamDecoder)) and the pkg-config file (zamdecoder).")
set(zam_deb_description_python "${zam_deb_about}

This package lets Python programs open them (zamdecoder.open) and Pillow read
them (import zamdecoder.pillow), so that they can be saved as GIF or WebP.")

set(CPACK_PACKAGE_NAME zamview)
set(CPACK_PACKAGE_VENDOR "zamview developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${ZAM_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_STRIP_FILES ON)
set(zam_deb_version ${PROJECT_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE})

# Every package carries its copyright and changelog in /usr/share/doc and its
# lintian overrides; they are made here and added to the staged packages by
# CPack (deb/staged_files.cmake), never installed by a plain install.
set(CPACK_ZAM_DEB_DIR ${CMAKE_BINARY_DIR}/deb)
set(ZAM_DEB_VERSION ${zam_deb_version})
string(TIMESTAMP ZAM_DEB_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)  # SOURCE_DATE_EPOCH when set
configure_file(${CMAKE_CURRENT_LIST_DIR}/deb/changelog.in ${CPACK_ZAM_DEB_DIR}/changelog.Debian @ONLY)
find_program(ZAM_GZIP gzip REQUIRED)
execute_process(COMMAND ${ZAM_GZIP} -9nf ${CPACK_ZAM_DEB_DIR}/changelog.Debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/deb/copyright ${CPACK_ZAM_DEB_DIR}/copyright COPYONLY)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/deb/staged_files.cmake)
set(CPACK_ZAM_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/deb/check_prefix.cmake)

set(CPACK_COMPONENTS_ALL)
foreach(entry IN LISTS zam_deb_packages)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 component)
  list(GET fields 1 package)
  list(GET fields 2 section)
  list(GET fields 3 summary)
  string(TOUPPER ${component} key)
  list(APPEND CPACK_COMPONENTS_ALL ${component})
  set(CPACK_DEBIAN_${key}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${key}_PACKAGE_SECTION ${section})
  set(CPACK_DEBIAN_${key}_DESCRIPTION "${summary}\n${zam_deb_description_${component}}")
  # lintian's overrides: the tags every package has, then the package's own.
  set(overrides)
  foreach(source all ${package})
    if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/deb/overrides/${source})
      file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/deb/overrides/${source} lines)
      foreach(line IN LISTS lines)
        if(NOT line MATCHES "^#")
          set(line "${package}: ${line}")
        endif()
        string(APPEND overrides "${line}\n")
      endforeach()
    endif()
  endforeach()
  file(WRITE ${CPACK_ZAM_DEB_DIR}/overrides/${package} "${overrides}")
endforeach()

# Dependencies between the packages, beside what dpkg-shlibdeps finds: the
# programs and plugins need the file types and the grey palette.
set(zam_deb_common "zamview-common (= ${zam_deb_version})")
foreach(key VIEWER TOOLS PIXBUF QTPLUGIN)
  set(CPACK_DEBIAN_${key}_PACKAGE_DEPENDS ${zam_deb_common})
endforeach()
set(CPACK_DEBIAN_LIBRARY_PACKAGE_RECOMMENDS ${zam_deb_common})
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS ${zam_deb_common})
set(CPACK_DEBIAN_COMMON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_COMMON_PACKAGE_SUGGESTS "zamview, zamtool")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libzamdecoder1 (= ${zam_deb_version})")
if(ZAM_PYTHON_VERSION)
  # The extension is built for this one version of python3.
  string(REPLACE "." ";" zam_python_parts ${ZAM_PYTHON_VERSION})
  list(GET zam_python_parts 1 zam_python_minor)
  math(EXPR zam_python_next "${zam_python_minor} + 1")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS
      "python3 (>= ${ZAM_PYTHON_VERSION}~), python3 (<< 3.${zam_python_next})")
  set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-pil, python3-numpy")
endif()
# The ldconfig trigger in place of the scripts CPack would write to call ldconfig.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/deb/library/triggers ${CMAKE_CURRENT_LIST_DIR}/deb/library/postinst
    ${CMAKE_CURRENT_LIST_DIR}/deb/library/postrm)

include(CPack)
