# The tests (tests/), the benchmark (bench/) and the fuzz targets (fuzz/), included from the top
# CMakeLists.txt once every program is built there.

if(LABELDESK_TESTS)
  enable_testing()
  add_subdirectory(tests)
endif()
# bench/ holds the benchmark's programs and the tests of its floor count, which are tests.
if(LABELDESK_TESTS OR LABELDESK_BENCH)
  add_subdirectory(bench)
endif()
if(LABELDESK_FUZZ)
  add_subdirectory(fuzz)
endif()
if(TARGET labeldesk_unit_tests)
  # The CSV tests: tests/unit/csv_test.cpp, and tests/e2e/csv_program_test.cpp, which runs it.
  target_link_libraries(labeldesk_unit_tests PRIVATE labeldesk_csv labeldesk_sheet)
  target_compile_definitions(labeldesk_e2e_tests PRIVATE
    LABELDESK_CSV_BINARY="$<TARGET_FILE:labeldesk-csv>"
    LABELDESK_SHEET_BINARY="$<TARGET_FILE:labeldesk-sheet>")
  add_dependencies(labeldesk_e2e_tests labeldesk-csv labeldesk-sheet)
endif()
