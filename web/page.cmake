# The page: the engine built to WebAssembly with the browser's console (src/web), run in a Web
# Worker, and the page's own files beside it in build-web/site.
zabo_layer(web USES zabo_platform)
add_executable(zabo src/web/main.cpp)
target_link_libraries(zabo PRIVATE zabo_frontend zabo_web zabo_version)
# The memory is shared with the page (-pthread, though no thread is ever started) and fixed in
# size, so the page's views of the stacks stay valid. The help and the standard library are
# in the page's file system from the start.
target_link_options(zabo PRIVATE
  -pthread
  -sENVIRONMENT=worker
  -sINITIAL_MEMORY=64MB
  -sALLOW_MEMORY_GROWTH=0
  -sEXIT_RUNTIME=0
  -sEXPORTED_FUNCTIONS=_main,_zabo_address,_zabo_warm_up
  -sEXPORTED_RUNTIME_METHODS=FS
  "SHELL:--embed-file ${CMAKE_CURRENT_SOURCE_DIR}/data/zahelp.txt@/usr/share/zabo/zahelp.txt"
  "SHELL:--embed-file ${CMAKE_CURRENT_SOURCE_DIR}/data/zalib.txt@/usr/share/zabo/zalib.txt")
set_property(TARGET zabo APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/data/zahelp.txt ${CMAKE_CURRENT_SOURCE_DIR}/data/zalib.txt)

# The site: everything the page needs, nothing fetched at run time.
set(ZABO_SITE ${CMAKE_CURRENT_BINARY_DIR}/site)
set(ZABO_NODE_MODULES ${CMAKE_CURRENT_SOURCE_DIR}/web/node_modules)
set(ZABO_PAGE_FILES
  ${CMAKE_CURRENT_SOURCE_DIR}/web/index.html
  ${CMAKE_CURRENT_SOURCE_DIR}/web/page.js
  ${CMAKE_CURRENT_SOURCE_DIR}/web/page.css
  ${CMAKE_CURRENT_SOURCE_DIR}/web/worker.js
  ${CMAKE_CURRENT_SOURCE_DIR}/web/io_layout.js
  ${ZABO_NODE_MODULES}/@xterm/xterm/lib/xterm.js
  ${ZABO_NODE_MODULES}/@xterm/xterm/css/xterm.css
  ${ZABO_NODE_MODULES}/@xterm/addon-fit/lib/addon-fit.js)
add_custom_command(OUTPUT ${ZABO_SITE}/.stamp
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZABO_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy ${ZABO_PAGE_FILES} ${ZABO_SITE}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE_DIR:zabo>/zabo.js $<TARGET_FILE_DIR:zabo>/zabo.wasm
          $<TARGET_FILE_DIR:zabo>/zabo.worker.js ${ZABO_SITE}
  COMMAND ${CMAKE_COMMAND} -E touch ${ZABO_SITE}/.stamp
  DEPENDS zabo ${ZABO_PAGE_FILES})
add_custom_target(site ALL DEPENDS ${ZABO_SITE}/.stamp)
# WebAssembly has no indirect jumps: the stepper's exits go through one switch there.
target_compile_definitions(zabo_machine PRIVATE ZABO_SWITCH_DISPATCH)
# Link-time optimisation: the runner's callees in other layers are inlined where the browser's
# compiler would not (measured: the countdown about 15% faster in the page).
foreach(layer platform io random machine library frontend web)
  target_compile_options(zabo_${layer} PRIVATE -flto)
endforeach()
target_compile_options(zabo PRIVATE -flto)
target_link_options(zabo PRIVATE -flto)
