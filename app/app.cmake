# The application shell: WinMain, the main window and its tables, fonts, the About box,
# the single-instance check, the screen frame, and stand-ins for calls not built yet.
add_library(vantorel_app STATIC
  about.cpp
  fonts.cpp
  main_commands.cpp
  main_window.cpp
  main_window_lifecycle.cpp
  program_state.cpp
  single_instance.cpp
  win_main.cpp
  screens/screen_frame.cpp)
target_include_directories(vantorel_app PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vantorel_app PUBLIC
  vantorel_msglist vantorel_lists vantorel_signature vantorel_store vantorel_shell_support handset)

# Everything the program has so far, with WinMain as its entry. The other parts use the
# shell's state and screen frame without linking the shell (the shell links them), so
# the shell goes in whole, and nothing else may link vantorel_app itself. Parts are added
# after this directory and picked up as they appear.
add_library(vantorel_program INTERFACE)
target_link_libraries(vantorel_program INTERFACE
  "$<LINK_LIBRARY:WHOLE_ARCHIVE,vantorel_app>" vantorel_resources_whole)
foreach(part IN ITEMS vantorel_store vantorel_msglist vantorel_screens vantorel_phonebook
                      vantorel_lists vantorel_signature vantorel_shell_support)
  target_link_libraries(vantorel_program INTERFACE "$<TARGET_NAME_IF_EXISTS:${part}>")
endforeach()
