# The fault-injection soak (bench/soak.cpp): the program driven as an operator drives it while
# the simulated sensor misbehaves at random. Included by bench/CMakeLists.txt and, when the
# other benchmarks are off (the asan preset), by the top level, so that the sanitizer build
# runs it as a test for one minute (VARNEK_SOAK_TEST).
if(NOT TARGET bench_soak)
  add_executable(bench_soak ${PROJECT_SOURCE_DIR}/bench/soak.cpp)
  target_include_directories(bench_soak PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_soak PRIVATE varnek_app varnek_sim Qt6::Test)
  set_target_properties(bench_soak PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
  if(VARNEK_SOAK_TEST AND VARNEK_BUILD_TESTS)
    add_test(NAME soak_60s COMMAND bench_soak --seconds 60)
    set_tests_properties(soak_60s PROPERTIES LABELS soak TIMEOUT 300
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endif()
