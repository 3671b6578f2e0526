# ---------------------------------------------------------------------------
# The Qt viewer: zamview, the window-system layer under viewer/platform/, and
# the files that register it with the desktop. Included by CMakeLists.txt
# when ZAM_GUI is on.
# ---------------------------------------------------------------------------
find_package(Qt6 REQUIRED COMPONENTS Widgets DBus Test)
find_package(X11)

set(CMAKE_AUTOMOC ON)
set(CMAKE_AUTORCC ON)

# Everything but main(), so that the GUI tests drive the same classes.
add_library(zamview_ui STATIC
  about_dlg.cpp
  window_chooser_dlg.cpp
  child_frame.cpp
  doc_reload.cpp
  doc_template.cpp
  export_command.cpp
  export_dlg.cpp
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
  platform/running_instance.cpp
  platform/window_geometry.cpp
  platform/window_timers.cpp
  platform/worker_progress.cpp
  res/zamview.qrc
)
target_include_directories(zamview_ui PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(zamview_ui PUBLIC zamdoc Qt6::Widgets Qt6::DBus)
# The application ID: the desktop entry's and the metainfo's name and the
# session-bus name of the running viewer.
set(ZAMVIEW_APP_ID io.github.zamview.ZamView CACHE INTERNAL "The application ID")
target_compile_definitions(zamview_ui PUBLIC ZAMVIEW_APP_ID="${ZAMVIEW_APP_ID}")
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

install(TARGETS zamview RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The desktop entry, the session bus's service file and the metainfo are
# named after the bus name, as D-Bus activation and software centres want;
# the service file lets the session bus start the viewer for a launcher.
install(FILES res/zamview.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        RENAME ${ZAMVIEW_APP_ID}.desktop)
configure_file(res/zamview.service.in ${CMAKE_CURRENT_BINARY_DIR}/${ZAMVIEW_APP_ID}.service @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${ZAMVIEW_APP_ID}.service
        DESTINATION ${CMAKE_INSTALL_DATADIR}/dbus-1/services)
configure_file(res/zamview.metainfo.xml.in ${CMAKE_CURRENT_BINARY_DIR}/${ZAMVIEW_APP_ID}.metainfo.xml
               @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${ZAMVIEW_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 32 64)
  install(FILES res/icons/zamview-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME zamview.png)
endforeach()
install(FILES res/icons/zamview.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
