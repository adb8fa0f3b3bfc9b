# Entry points. `make run` and `make test` set everything up on a fresh Debian 12 machine.
JOBS ?= $(shell nproc)
RELEASE := build/release
TESTBUILD := build/test

.PHONY: run test setup build build-test maps rebuild-maps bench clean

run: setup build maps
	./$(RELEASE)/zemepis

test: setup build-test maps
	cd $(TESTBUILD) && ctest --output-on-failure -j$(JOBS)

setup:
	@./tools/setup-deps.sh

build:
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGG_TESTS=OFF >/dev/null
	cmake --build $(RELEASE) -j$(JOBS)

build-test:
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGG_SANITIZE=ON -DGG_TESTS=ON >/dev/null
	cmake --build $(TESTBUILD) -j$(JOBS)

# Builds maps/ only when it is absent: it holds the player's own sets and terms.
maps:
	@if [ -d maps ]; then echo "maps/ present, kept"; else ./tools/make-maps.sh; fi

# Builds maps/ anew. The old folder holds the player's own sets and terms: it is moved aside to
# maps.old-<timestamp>/, never deleted, and only once the new one is complete.
rebuild-maps:
	./tools/make-maps.sh --rebuild

clean:
	rm -rf build

# Map loading and base-map drawing figures; see docs/performance.md. Release, without sanitizers.
BENCHBUILD := build/bench
bench: setup
	cmake -S . -B $(BENCHBUILD) -DCMAKE_BUILD_TYPE=Release -DGG_TESTS=OFF -DGG_BENCH=ON >/dev/null
	cmake --build $(BENCHBUILD) -j$(JOBS) --target map_bench
	SDL_VIDEODRIVER=dummy ./$(BENCHBUILD)/bench/map_bench $(BENCH_ARGS)
