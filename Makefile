# Entry points. `make run` and `make test` set everything up on a fresh Debian 12 machine.
JOBS ?= $(shell nproc)
RELEASE := build/release
TESTBUILD := build/test

.PHONY: run test setup build build-test maps rebuild-maps bench clean install package

run: setup build maps
	./$(RELEASE)/zemepis

test: setup build-test maps
	cd $(TESTBUILD) && ctest --output-on-failure -j$(JOBS)

setup:
	@./tools/setup-deps.sh

# The game is built as the benchmarks measure it (Release: -O3, which vectorises the fills' pixel
# loops; -O2 ran a third more instructions a frame).
build:
	cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release -DGG_TESTS=OFF >/dev/null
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

# Installs the game, its maps (from maps/, which `make maps` lays out), the menu entry, the icon and
# the AppStream metainfo below PREFIX; a DESTDIR is put in front of every path, as packagers stage
# an install (make install DESTDIR="$PWD/stage" PREFIX=/usr).
PREFIX ?= /usr/local
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE) --prefix "$(PREFIX)"

# A Debian package of the same install below /usr, build/package/zemepis_<version>_<arch>.deb, and
# lintian's verdict on it (an error fails the target). Made only of the real maps: the small test
# world that `make maps` lays out without the Natural Earth files is refused (see
# packaging/CheckShippedMaps.cmake).
PACKAGEBUILD := build/package
package:
	@./tools/setup-deps.sh --package
	@$(MAKE) --no-print-directory build
	rm -f $(PACKAGEBUILD)/zemepis_*.deb
	cpack --config $(RELEASE)/CPackConfig.cmake -B $(PACKAGEBUILD)
	lintian $(PACKAGEBUILD)/zemepis_*.deb

# The performance figures and their targets; see docs/performance.md. Release, without sanitizers.
# map_bench times single operations (Google Benchmark; BENCH_ARGS go to it); perf_report measures
# start-up against Python, the first menu frame, peak memory, a zoom and drag tour, the game at rest
# in a real window (Xvfb) and a term-creator save, and ends with a summary of every target (REPORT_ARGS go to it, e.g. "--quick" or "tour save").
BENCHBUILD := build/bench
bench: setup
	cmake -S . -B $(BENCHBUILD) -DCMAKE_BUILD_TYPE=Release -DGG_TESTS=OFF -DGG_BENCH=ON >/dev/null
	cmake --build $(BENCHBUILD) -j$(JOBS) --target map_bench perf_report
	SDL_VIDEODRIVER=dummy ./$(BENCHBUILD)/bench/map_bench $(BENCH_ARGS)
	SDL_VIDEODRIVER=dummy ./$(BENCHBUILD)/bench/perf_report $(REPORT_ARGS)

# libFuzzer runs of the file readers (see fuzz/ and docs/reliability.md): clang with ASan and UBSan,
# each target for FUZZ_SECONDS, one after another. New inputs go to build/fuzz/corpus/<target>
# (the seeds in fuzz/corpus stay as they are); a finding is saved in build/fuzz/findings/<target>/
# and belongs, once fixed, in fuzz/regressions/<target>/, which the ordinary tests replay.
FUZZBUILD := build/fuzz
FUZZ_SECONDS ?= 60
FUZZ_TARGETS := layer_file json_parse json_round_trip quiz_set learning_record learner_model
.PHONY: fuzz
fuzz:
	@./tools/setup-deps.sh --fuzz
	cmake -S . -B $(FUZZBUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
		-DGG_TESTS=OFF -DGG_FUZZ=ON >/dev/null
	cmake --build $(FUZZBUILD) -j$(JOBS) $(addprefix --target fuzz_,$(FUZZ_TARGETS))
	@failed=""; for t in $(FUZZ_TARGETS); do \
		mkdir -p $(FUZZBUILD)/corpus/$$t $(FUZZBUILD)/findings/$$t; \
		echo "== fuzz_$$t for $(FUZZ_SECONDS) s"; \
		seeds="fuzz/corpus/$$t"; [ -d fuzz/regressions/$$t ] && seeds="$$seeds fuzz/regressions/$$t"; \
		./$(FUZZBUILD)/fuzz/fuzz_$$t $(FUZZBUILD)/corpus/$$t $$seeds \
			-dict=fuzz/json.dict -max_total_time=$(FUZZ_SECONDS) -timeout=10 -print_final_stats=1 \
			-artifact_prefix=$(FUZZBUILD)/findings/$$t/ || failed="$$failed $$t"; \
	done; \
	if [ -n "$$failed" ]; then echo "findings in:$$failed (see $(FUZZBUILD)/findings/)"; exit 1; fi
