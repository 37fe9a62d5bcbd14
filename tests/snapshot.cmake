vexbolt_test(snapshot_tests snapshot/picture_test.cpp snapshot/destination_test.cpp)

# jpeg_probe FILE [x,y | x0,y0,x1,y1]...: size, frame kind and pixels of a JPEG file for the
# end-to-end scripts (output described at the top of the source). Built as BUILD/tests/jpeg_probe.
add_executable(jpeg_probe tools/jpeg_probe.cpp)
target_include_directories(jpeg_probe PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(jpeg_probe PRIVATE JPEG::JPEG)

vexbolt_e2e(snapshot snapshot.sh)
