# find_package(ChatPlugin): the target Chat::PluginKit, which a plug-in links.
include(CMakeFindDependencyMacro)
find_dependency(Qt6 COMPONENTS Core Network Widgets)
include(${CMAKE_CURRENT_LIST_DIR}/ChatPluginTargets.cmake)
