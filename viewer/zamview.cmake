# ---------------------------------------------------------------------------
# The Qt viewer: zamview, the window-system layer under viewer/platform/, and
# the files that register it with the desktop. Included by CMakeLists.txt
# when ZAM_GUI is on.
# ---------------------------------------------------------------------------
find_package(Qt6 REQUIRED COMPONENTS Widgets Test)
find_package(X11)
include(GNUInstallDirs)

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)

# Everything but main(), so that the GUI tests drive the same classes.
add_library(zamview_ui STATIC
  about_dlg.cpp
  child_frame.cpp
  doc_template.cpp
  info_dlg.cpp
  main_frame.cpp
  zam_app.cpp
  zam_view.cpp
  platform/app_settings.cpp
  platform/command_line.cpp
  platform/dialog_units.cpp
  platform/dib_draw.cpp
  platform/dropped_files.cpp
  platform/key_indicators.cpp
  platform/message_box_sink.cpp
  platform/window_geometry.cpp
  platform/window_timers.cpp
  res/zamview.qrc
)
target_include_directories(zamview_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zamview_ui PUBLIC zamdoc Qt6::Widgets)
# The lock-key indicators ask XKB where the program runs under X11.
if(TARGET X11::X11)
  target_link_libraries(zamview_ui PRIVATE X11::X11)
  target_compile_definitions(zamview_ui PRIVATE ZAM_HAVE_XKB=1)
endif()

add_executable(zamview main.cpp)
target_link_libraries(zamview PRIVATE zamview_ui)
target_compile_definitions(zamview PRIVATE ZAMVIEW_VERSION="${PROJECT_VERSION}")
# Beside 16gray.pal, which the 4-bit default palette looks for there.
set_target_properties(zamview PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZAM_PROGRAM_DIR})

# Installing registers the file types with the desktop: the program, a
# desktop entry, a MIME package and the icon (the 16-grey palette goes to the
# data folder, see CMakeLists.txt).
install(TARGETS zamview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES res/zamview.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES res/zamview-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
        RENAME zamview.xml)
foreach(size 16 32 64)
  install(FILES res/icons/zamview-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME zamview.png)
endforeach()
install(FILES res/icons/zamview.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
