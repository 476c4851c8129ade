// The source of the target qarn-test-pch: the precompiled header shared by the test executables
// is built with it (cmake/QarnComponent.cmake, qarn_add_test_precompiled_headers).
