# The build itself: a listed source or CMake file that is gone must fail the configure.
add_test(NAME Configure.FailsWithoutAListedPart
         COMMAND ${Python3_EXECUTABLE} ${CMAKE_CURRENT_SOURCE_DIR}/configure/missing_part_test.py
                 ${CMAKE_COMMAND} ${CMAKE_GENERATOR} ${PROJECT_SOURCE_DIR} clang++-14)
