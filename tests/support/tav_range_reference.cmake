# The range decoder in its plain form, shared by the tests and the fuzz
# targets (which configure without tests/).
if(NOT TARGET zamrangereference)
  add_library(zamrangereference STATIC ${CMAKE_CURRENT_LIST_DIR}/tav_range_reference.cpp)
  target_include_directories(zamrangereference PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(zamrangereference PUBLIC zamdecoder_internal)
endif()
