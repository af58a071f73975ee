# Canvas, sprites, text and audio need only SDL.
list(APPEND ENGINE_GFX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/color.cpp
  ${CMAKE_CURRENT_LIST_DIR}/renderer.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sprite_cache.cpp
  ${CMAKE_CURRENT_LIST_DIR}/picture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/text_render.cpp
  ${CMAKE_CURRENT_LIST_DIR}/audio.cpp
  ${CMAKE_CURRENT_LIST_DIR}/synth.cpp)

# Widgets, input routing, the tree passes and automation sit on the node tree; they join once
# the tree's headers are there and the node adapter (gfx_node.h) compiles against them.
set(ENGINE_GFX_TREE OFF)
if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/node.h AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/component.h
   AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/scene.h AND EXISTS ${CMAKE_CURRENT_LIST_DIR}/weak.h)
  include(CheckCXXSourceCompiles)
  get_target_property(_sdl_inc SDL2::SDL2 INTERFACE_INCLUDE_DIRECTORIES)
  set(CMAKE_REQUIRED_INCLUDES ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR} ${_sdl_inc})
  set(CMAKE_REQUIRED_FLAGS "-std=c++20")
  file(READ ${CMAKE_CURRENT_LIST_DIR}/gfx_node.h _gfx_node_text)
  string(MD5 _gfx_node_md5 "${_gfx_node_text}")
  check_cxx_source_compiles("#include \"engine/gfx_node.h\"\nint main() { return 0; }"
    NARVO_GFX_NODE_OK_${_gfx_node_md5})
  unset(CMAKE_REQUIRED_INCLUDES)
  unset(CMAKE_REQUIRED_FLAGS)
  if(NARVO_GFX_NODE_OK_${_gfx_node_md5})
    set(ENGINE_GFX_TREE ON)
  else()
    message(WARNING "engine_gfx: the node adapter does not compile yet; widgets and automation left out")
  endif()
endif()
if(ENGINE_GFX_TREE)
  list(APPEND ENGINE_GFX_SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/gfx_node.cpp
    ${CMAKE_CURRENT_LIST_DIR}/image.cpp
    ${CMAKE_CURRENT_LIST_DIR}/text.cpp
    ${CMAKE_CURRENT_LIST_DIR}/selectable.cpp
    ${CMAKE_CURRENT_LIST_DIR}/button.cpp
    ${CMAKE_CURRENT_LIST_DIR}/toggle.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input_field.cpp
    ${CMAKE_CURRENT_LIST_DIR}/scroll_rect.cpp
    ${CMAKE_CURRENT_LIST_DIR}/layouts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/input.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ui_pass.cpp
    ${CMAKE_CURRENT_LIST_DIR}/automation.cpp
    ${CMAKE_CURRENT_LIST_DIR}/automation_ui.cpp
    ${CMAKE_CURRENT_LIST_DIR}/gfx_layer.cpp)
endif()
set(ENGINE_GFX_TREE ${ENGINE_GFX_TREE} PARENT_SCOPE)
