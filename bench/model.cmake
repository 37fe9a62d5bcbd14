# Load time of a large arena through Scene::Load, beside two other 3DS readers where their
# development files are installed (compiled in only when found).
vexbolt_bench(model_bench ${CMAKE_CURRENT_SOURCE_DIR}/model/model_bench.cpp)
target_link_libraries(model_bench PRIVATE writer3ds)

find_path(VEXBOLT_ASSIMP_INCLUDE assimp/Importer.hpp)
find_library(VEXBOLT_ASSIMP_LIBRARY assimp)
if(VEXBOLT_ASSIMP_INCLUDE AND VEXBOLT_ASSIMP_LIBRARY)
  target_include_directories(model_bench PRIVATE ${VEXBOLT_ASSIMP_INCLUDE})
  target_link_libraries(model_bench PRIVATE ${VEXBOLT_ASSIMP_LIBRARY})
  target_compile_definitions(model_bench PRIVATE VEXBOLT_BENCH_ASSIMP=1)
endif()

find_path(VEXBOLT_LIB3DS_INCLUDE lib3ds/file.h)
find_library(VEXBOLT_LIB3DS_LIBRARY NAMES 3ds 3ds-1)
if(VEXBOLT_LIB3DS_INCLUDE AND VEXBOLT_LIB3DS_LIBRARY)
  target_include_directories(model_bench PRIVATE ${VEXBOLT_LIB3DS_INCLUDE})
  target_link_libraries(model_bench PRIVATE ${VEXBOLT_LIB3DS_LIBRARY})
  target_compile_definitions(model_bench PRIVATE VEXBOLT_BENCH_LIB3DS=1)
endif()
