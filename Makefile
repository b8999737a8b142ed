# A front for the CMake presets. Each command first sets up whatever it needs.

JOBS ?= $(shell nproc)

.PHONY: all demo test check format bench dist clean packages windows asan tsan
.NOTPARALLEL:

all: windows

demo: windows
	build/windows/python-run tests/demo.py

test: windows
	ctest --preset windows -j $(JOBS)

check: windows asan tsan
	tools/format.sh --dry-run --Werror
	tools/lint.sh $(JOBS)
	ctest --preset tsan -j $(JOBS)
	ctest --preset asan -j $(JOBS)

format: packages
	tools/format.sh -i

bench: windows
	build/windows/python-run bench/run.py

dist: windows
	cpack --config build/windows/CPackConfig.cmake
	ctest --preset windows -R package_test

clean:
	rm -rf build compile_commands.json

packages:
	@tools/install-packages.sh

windows: compile_commands.json

windows asan tsan: packages
	@tools/build-deps.sh $@
	@test -e build/$@/build.ninja || cmake --preset $@
	cmake --build --preset $@ -j $(JOBS)

compile_commands.json:
	@ln -sf build/windows/compile_commands.json
