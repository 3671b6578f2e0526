# The PNG-style decoder's host over bytes in memory, shared by the tests, the
# benchmarks and the fuzz targets (which configure without tests/).
if(NOT TARGET zampnghost)
  add_library(zampnghost STATIC ${CMAKE_CURRENT_LIST_DIR}/tav_png_host.cpp)
  target_include_directories(zampnghost PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(zampnghost PUBLIC zamdecoder_internal)
endif()
