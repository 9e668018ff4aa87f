# Shared settings for every target of the project.

set(TAVRUN_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast -Wcast-align
    -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough
    # g++ optimising inlines QPointer's checks and then reports every checked QPointer read again after its
    # check as a possible null dereference; the Debug build keeps the warning where its reports hold.
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<NOT:$<CONFIG:Debug>>>:-Wno-null-dereference>)

if(TAVRUN_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
        -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address,undefined)
endif()

# Precompiled, the Qt, standard and test headers that most sources include take the test build's
# compiling down by about two fifths. Off by default: ccache does not cache sources compiled with them.
option(TAVRUN_PCH "Precompile the headers most sources include" OFF)
set(TAVRUN_PCH_CORE <algorithm> <atomic> <chrono> <functional> <memory> <mutex> <optional> <utility> <vector>
    <QByteArray> <QDir> <QFile> <QFileInfo> <QJsonArray> <QJsonObject> <QList> <QObject> <QString> <QStringList>
    <QVariant> <QVariantMap>)
set(TAVRUN_PCH_WIDGETS <QApplication> <QColor> <QLabel> <QMouseEvent> <QPainter> <QPainterPath> <QPointer>
    <QPushButton> <QRectF> <QTimer> <QWidget>)
set(TAVRUN_PCH_TESTS <thread> <QCoreApplication> <QTemporaryDir> <QTest> <gmock/gmock.h> <gtest/gtest.h>)

# WIDGETS: the target builds on Qt Widgets; TESTS: it is a test suite.
function(tavrun_precompile target)
    cmake_parse_arguments(ARG "WIDGETS;TESTS" "" "" ${ARGN})
    if(NOT TAVRUN_PCH)
        return()
    endif()
    set(headers ${TAVRUN_PCH_CORE})
    if(ARG_WIDGETS)
        list(APPEND headers ${TAVRUN_PCH_WIDGETS})
    endif()
    if(ARG_TESTS)
        list(APPEND headers ${TAVRUN_PCH_TESTS})
    endif()
    target_precompile_headers(${target} PRIVATE ${headers})
endfunction()

function(tavrun_defaults target)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        return()
    endif()
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${TAVRUN_WARNINGS}>)
    if(TAVRUN_SANITIZE AND type STREQUAL "EXECUTABLE")
        target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/SanitizerDefaults.cpp)
    endif()
endfunction()

# One static library per folder. Sources are every .cpp/.h below the folder, so that parallel work on one
# subsystem never edits the same build file.
function(tavrun_library name)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
    if(NOT sources)
        # A subsystem with nothing built yet still links.
        add_library(${name} INTERFACE)
        target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
        target_link_libraries(${name} INTERFACE ${ARG_DEPS})
        return()
    endif()
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
    if("Qt6::Widgets" IN_LIST ARG_DEPS)
        tavrun_precompile(${name} WIDGETS)
    else()
        tavrun_precompile(${name})
    endif()
    tavrun_defaults(${name})
endfunction()

# A GoogleTest suite of one folder under tests/, registered with ctest under its label. Rows of suites that
# name the same LOCK never run at the same time.
function(tavrun_test_suite name)
    cmake_parse_arguments(ARG "" "LABEL;MAIN;TIMEOUT;LOCK" "DEPS" ${ARGN})
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS
        ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    if(NOT sources)
        return()
    endif()
    if(NOT ARG_MAIN)
        set(ARG_MAIN test_main_core)
    endif()
    if(NOT ARG_TIMEOUT)
        set(ARG_TIMEOUT 300)
    endif()
    # ctest starts the costliest rows first, by cost data of an earlier run in this build folder, else by
    # this estimate: an end-to-end row drives simulated tools for seconds, a widget or unit row takes less
    # than one. A fresh clone has no cost data, and without it a suite's hung-tool rows could start last.
    set(cost_of_e2e 3)
    set(cost_of_widget 0.5)
    set(cost_of_unit 0.2)
    set(cost ${cost_of_${ARG_LABEL}})
    if(NOT cost)
        set(cost 0.2)
    endif()
    add_executable(${name} ${sources})
    target_link_libraries(${name} PRIVATE ${ARG_DEPS} ${ARG_MAIN} tavrun_test_support GTest::gtest GTest::gmock)
    # Qt values print readably in every suite's failure messages.
    target_compile_options(${name} PRIVATE -include ${PROJECT_SOURCE_DIR}/tests/support/QtPrinting.h)
    if(ARG_MAIN STREQUAL "test_main_gui")
        tavrun_precompile(${name} WIDGETS TESTS)
    else()
        tavrun_precompile(${name} TESTS)
    endif()
    tavrun_defaults(${name})
    set(lock)
    if(ARG_LOCK)
        set(lock RESOURCE_LOCK ${ARG_LOCK})
    endif()
    gtest_discover_tests(${name}
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT ${ARG_TIMEOUT} COST ${cost} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
            ${lock})
endfunction()
