# repoglim_objects: the readers the history and the state areas share: the Git library wrapper
# and object id, read-only file mapping, and the object reader with its pack reading (whole
# objects inflated by libdeflate, streams by zlib).
add_library(repoglim_objects STATIC
  data/objects/git_lib.cpp
  data/objects/config_snapshot.cpp
  data/objects/file_mapping.cpp
  data/objects/guarded_odb.cpp
  data/objects/object_reader.cpp
  data/objects/whole_inflater.cpp
)
repoglim_defaults(repoglim_objects)
target_link_libraries(repoglim_objects
  PUBLIC repoglim_util PkgConfig::LIBGIT2
  PRIVATE PkgConfig::ZLIB PkgConfig::LIBDEFLATE
)
