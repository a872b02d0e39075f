# GoogleTest for the tests: the installed one, or for a cross build one built from its sources for the
# target processor (the installed libraries are the build machine's), which defines GTest::gtest and
# GTest::gtest_main.
if(CMAKE_CROSSCOMPILING)
    set(KVIRLAMO_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources, built for a cross build")
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(${KVIRLAMO_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
else()
    find_package(GTest REQUIRED)
endif()
