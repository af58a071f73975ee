# engine_core: nodes, components, scenes, time, frame loop, routines, tweens, launch options.
list(APPEND ENGINE_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/component.cpp
  ${CMAKE_CURRENT_LIST_DIR}/lifecycle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/node.cpp
  ${CMAKE_CURRENT_LIST_DIR}/rect_transform.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scene.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loop.cpp
  ${CMAKE_CURRENT_LIST_DIR}/routine.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tween_system.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sequence.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tween.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ease.cpp
  ${CMAKE_CURRENT_LIST_DIR}/launch_options.cpp
  ${CMAKE_CURRENT_LIST_DIR}/layers.cpp)
