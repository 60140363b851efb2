# oi_module(<Name> [NAMESPACE <ns>] [DIR <dir>] [DEPS <targets...>] [PRIVATE_DEPS <targets...>]
#           [TEST_DEPS <targets...>])
# One static library per module: Public/ is the interface, Private/ the rest, and Tests/ becomes
# the <Name>Tests executable registered with CTest. Sources are globbed so that adding a class
# means adding its files only. Every module is installed into the OnlineIntegration package.
#
# In the package, <ns>::<Name> is an interface target that links the module's archive
# (<ns>::<Name>Archive) whole and the <ns>::<Dep> targets of its module dependencies: a consumer
# links OnlineIntegration::OnlineIntegration and gets every module it uses, each archive whole and
# once. Inside this tree, programs and tests link modules whole with oi_link_whole.
include(GNUInstallDirs)

function(oi_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Werror -Wno-unused-parameter
    -Wno-missing-field-initializers)
  if(OI_USE_SANITIZERS)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
      -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(OI_BUILD_FUZZERS)
    # Coverage for libFuzzer's guidance; only the fuzz targets link its driver.
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
  if(OI_USE_CLANG_TIDY)
    set_target_properties(${target} PROPERTIES CXX_CLANG_TIDY clang-tidy)
  endif()
endfunction()

function(oi_module name)
  cmake_parse_arguments(M "" "NAMESPACE;DIR" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  set(M_PUBLIC_DEPS ${M_DEPS})
  if(NOT M_NAMESPACE)
    set(M_NAMESPACE Engine)
  endif()
  if(NOT M_DIR)
    set(M_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${M_DIR}/Private/*.cpp)
  file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${M_DIR}/Public/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  add_library(${M_NAMESPACE}::${name} ALIAS ${name})
  target_include_directories(${name}
    PUBLIC $<BUILD_INTERFACE:${M_DIR}/Public> $<INSTALL_INTERFACE:include/${name}>
    PRIVATE ${M_DIR}/Private)
  target_compile_features(${name} PUBLIC cxx_std_20)
  oi_warnings(${name})
  # Self-registering classes and tags live in static initialisers: keep every object file.
  set_property(GLOBAL APPEND PROPERTY OI_MODULES ${name})
  set_property(TARGET ${name} PROPERTY OI_MODULE ON)

  # Installed: the archive as <ns>::<Name>Archive, which names no other module, and <ns>::<Name>
  # (the in-tree target ${name}Package), which links it whole together with the package targets of
  # the modules it depends on. An archive reached both whole and plainly would be an error, so
  # module dependencies reach the package only through the package targets.
  add_library(${name}Package INTERFACE)
  target_link_libraries(${name}Package INTERFACE
    "$<INSTALL_INTERFACE:$<LINK_LIBRARY:WHOLE_ARCHIVE,${M_NAMESPACE}::${name}Archive>>")
  # Modules may name modules defined later: their dependencies are linked once every module is.
  set_target_properties(${name} PROPERTIES OI_PUBLIC_DEPS "${M_PUBLIC_DEPS}" OI_PRIVATE_DEPS "${M_PRIVATE_DEPS}")
  # (A deferred call reads its arguments when it runs: EVAL puts the name in now.)
  cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]] CALL _oi_link_module_deps [[${name}]])")

  # The headers keep their Public/ layout under include/<Name>, matching the INSTALL_INTERFACE
  # include directory above.
  set_target_properties(${name} PROPERTIES EXPORT_NAME ${M_NAMESPACE}::${name}Archive)
  set_target_properties(${name}Package PROPERTIES EXPORT_NAME ${M_NAMESPACE}::${name})
  install(TARGETS ${name} ${name}Package EXPORT OnlineIntegrationTargets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
  if(EXISTS ${M_DIR}/Public)
    install(DIRECTORY ${M_DIR}/Public/ DESTINATION include/${name})
  endif()

  if(OI_BUILD_TESTS AND EXISTS ${M_DIR}/Tests)
    file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${M_DIR}/Tests/*.cpp)
    if(tests)
      add_executable(${name}Tests ${tests})
      target_include_directories(${name}Tests PRIVATE ${M_DIR}/Private ${M_DIR}/Tests)
      oi_link_whole(${name}Tests ${name} ${M_TEST_DEPS})
      target_link_libraries(${name}Tests PRIVATE GTest::gmock GTest::gtest_main)
      oi_warnings(${name}Tests)
      add_test(NAME ${name}Tests COMMAND ${name}Tests)
    endif()
  endif()
endfunction()

# Links a module's dependencies: other modules only inside this tree (the package targets link them),
# anything else as given.
function(_oi_link_module_deps name)
  foreach(scope PUBLIC PRIVATE)
    get_target_property(deps ${name} OI_${scope}_DEPS)
    if(NOT deps)
      continue()
    endif()
    foreach(dep ${deps})
      set(module_dep "")
      if(TARGET ${dep})
        get_target_property(real ${dep} ALIASED_TARGET)
        if(NOT real)
          set(real ${dep})
        endif()
        get_target_property(is_module ${real} OI_MODULE)
        if(is_module)
          set(module_dep ${real})
        endif()
      endif()
      if(module_dep)
        target_link_libraries(${name} ${scope} $<BUILD_INTERFACE:${dep}>)
        if(scope STREQUAL "PUBLIC")
          target_link_libraries(${name}Package INTERFACE ${module_dep}Package)
        else()
          target_link_libraries(${name}Package INTERFACE $<LINK_ONLY:${module_dep}Package>)
        endif()
      else()
        target_link_libraries(${name} ${scope} ${dep})
      endif()
    endforeach()
  endforeach()
endfunction()

# Link libraries whole so that their static registrations (classes, native tags) are kept: the
# library's object files go into the target itself, and the library is linked as usual for its
# usage requirements (its archive then adds nothing, every symbol being defined already). Unlike
# --whole-archive this stays correct when a library also arrives as another's dependency.
function(oi_link_whole target)
  get_property(linked TARGET ${target} PROPERTY OI_WHOLE_LINKED)
  foreach(lib ${ARGN})
    if(TARGET ${lib})
      get_target_property(real ${lib} ALIASED_TARGET)
      if(NOT real)
        set(real ${lib})
      endif()
      get_target_property(type ${real} TYPE)
      if(type STREQUAL "STATIC_LIBRARY" AND NOT real IN_LIST linked)
        target_sources(${target} PRIVATE $<TARGET_OBJECTS:${real}>)
        list(APPEND linked ${real})
      endif()
    endif()
    target_link_libraries(${target} PRIVATE ${lib})
  endforeach()
  set_property(TARGET ${target} PROPERTY OI_WHOLE_LINKED ${linked})
endfunction()

# Links every module made with oi_module so far, whole, into a program (the demo, benchmarks).
function(oi_link_all_modules target)
  get_property(modules GLOBAL PROPERTY OI_MODULES)
  oi_link_whole(${target} ${modules})
endfunction()
