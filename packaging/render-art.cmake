# Renders the desktop art at build time (cmake -P): the hicolor icons from the game's logo and
# the store screenshots from the game's own headless screenshot mode.
#   -DMODE=icon   -DRSVG=... -DSVG=... -DSIZE=N -DOUT=...
#   -DMODE=shots  -DNARVO=... -DCONFIG=... -DDATA=... -DOUT_DIR=...
if(MODE STREQUAL "icon")
  # The logo is wider than high: fit its width and centre it on a square page.
  math(EXPR height "${SIZE} * 320 / 560")
  math(EXPR top "(${SIZE} - ${height}) / 2")
  execute_process(
    COMMAND ${RSVG} -w ${SIZE} -h ${height} --page-width ${SIZE} --page-height ${SIZE}
            --top ${top} -o ${OUT} ${SVG}
    RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "rendering ${OUT} failed: ${rc}")
  endif()
elseif(MODE STREQUAL "shots")
  # A new install's first start shows the terms; once they are accepted the login panel follows
  # (the configured back end is not there, so the version check lets the start go on). One
  # automation session on the fixed step takes both pictures.
  file(REMOVE_RECURSE ${DATA})
  set(script ${DATA}.commands)
  file(WRITE ${script}
    "{\"cmd\":\"wait\",\"seconds\":5}\n"
    "{\"cmd\":\"screenshot\",\"file\":\"${OUT_DIR}/terms.png\"}\n"
    "{\"cmd\":\"tap\",\"name\":\"Toogle\"}\n"
    "{\"cmd\":\"wait\",\"seconds\":4}\n"
    "{\"cmd\":\"screenshot\",\"file\":\"${OUT_DIR}/login.png\"}\n"
    "{\"cmd\":\"quit\"}\n")
  file(REMOVE ${OUT_DIR}/terms.png ${OUT_DIR}/login.png)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
            ${NARVO} --headless --fixed-step --automation --config ${CONFIG} --data-dir ${DATA}
    INPUT_FILE ${script}
    OUTPUT_VARIABLE answers ERROR_QUIET
    RESULT_VARIABLE rc TIMEOUT 120)
  file(REMOVE_RECURSE ${DATA})
  file(REMOVE ${script})
  string(FIND "${answers}" "\"ok\":false" failed)
  if(NOT rc EQUAL 0 OR NOT failed EQUAL -1 OR NOT EXISTS ${OUT_DIR}/terms.png
     OR NOT EXISTS ${OUT_DIR}/login.png)
    message(FATAL_ERROR "the screenshots failed (${rc}): ${answers}")
  endif()
else()
  message(FATAL_ERROR "render-art.cmake: unknown MODE ${MODE}")
endif()
