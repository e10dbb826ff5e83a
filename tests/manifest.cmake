repoglim_add_tests(manifest_tests
  SOURCES data/manifest/manifest_scan_test.cpp data/manifest/pyproject_manifest_test.cpp
          data/manifest/cargo_manifest_test.cpp data/manifest/npm_manifest_test.cpp
  LIBS repoglim_manifest)
