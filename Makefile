# Front door: one target per everyday job, built on the CMake presets (build/<preset>).
# `make help` lists them.

SHELL := /bin/bash
MAKEFLAGS += --no-print-directory
.SHELLFLAGS := -eu -o pipefail -c
.DEFAULT_GOAL := help

# One compile job per core, but no more than one per GiB of memory: sanitizer builds of the
# physics and JSON headers are large. Override with `make JOBS=4 ...`.
ifeq ($(origin JOBS),undefined)
JOBS := $(shell n=$$(nproc 2>/dev/null || echo 2); \
  m=$$(awk '/^MemTotal:/ { print int($$2 / 1048576) }' /proc/meminfo 2>/dev/null); \
  [ -n "$$m" ] && [ "$$m" -ge 1 ] || m=$$n; echo $$(( n < m ? n : m )))
endif

ARGS ?=
BENCH ?=
BENCH_ARGS ?= --benchmark_min_time=0.2
CLANG_FORMAT ?= clang-format
CLANG_TIDY ?= clang-tidy
RUN_CLANG_TIDY ?= run-clang-tidy
# Folders whose sources `make tidy` checks; headers under engine/, game/ and app/ are checked
# through them (see .clang-tidy).
TIDY_DIRS ?= engine game app
# Seconds each fuzz harness runs in `make fuzz`; frames and seed of the random-input soak.
FUZZ_SECONDS ?= 300
SOAK_FRAMES ?= 1000000
SOAK_SEED ?= 1

# Tracked C++ sources that exist on disk, or all of them outside build/ when this is not a git
# checkout.
CXX_SOURCES = $(wildcard $(shell git ls-files -- '*.h' '*.cpp' 2>/dev/null || \
  find . -path ./build -prune -o \( -name '*.h' -o -name '*.cpp' \) -print))

PRESETS := debug release asan

# The web build: where `make serve-web` listens (HOST=0.0.0.0 lets a phone on the same network in).
HOST ?= 127.0.0.1
PORT ?= 8080
WEB_NODE_PATH := /usr/share/nodejs

.PHONY: help deps play test bench format format-check tidy clean $(PRESETS) fuzz-build fuzz soak soak-input web-deps web serve-web web-test web-bench

help:
	@echo "make deps          check the Debian packages; install the missing ones when root"
	@echo "make play          build the release preset and run build/release/sightline \$$(ARGS)"
	@echo "                   e.g. make play ARGS=\"--headless --frames 60\""
	@echo "make test          build the asan preset and run every test with ctest"
	@echo "make bench         build release and run every benchmark in build/release/bench/"
	@echo "                   (BENCH=name runs one, BENCH_ARGS=... passes options)"
	@echo "make fuzz          build the fuzz preset (clang) and run each harness FUZZ_SECONDS (300)"
	@echo "make soak          the long runs: soak-store (5000 killed runs of the game) and"
	@echo "                   soak-input (random input through menus and levels, asan),"
	@echo "                   SOAK_FRAMES (1000000) frames, SOAK_SEED (1); fails on a sanitizer report"
	@echo "                   or memory growth after warm-up"
	@echo "make format        clang-format every tracked .h/.cpp in place"
	@echo "make format-check  fail if any tracked .h/.cpp is not formatted"
	@echo "make tidy          clang-tidy the sources (informational)"
	@echo "make debug|release|asan   configure and build one preset"
	@echo "make web           build the browser version into build/web/ (WebAssembly, WebGL 2)"
	@echo "make serve-web     serve build/web on http://$(HOST):$(PORT)/ (HOST=, PORT= change it;"
	@echo "                   HOST=0.0.0.0 lets a phone on the same network open it)"
	@echo "make web-test      build web and play it in headless chromium (phone viewport, touch)"
	@echo "make web-bench     the browser version's download size, start time, heap and frame time"
	@echo "make clean         remove build/debug, build/release, build/asan, build/fuzz and the web build"
	@echo "                   (build/web-deps stays; tools/web-deps.sh --clean rebuilds it)"
	@echo "parallel jobs: JOBS=$(JOBS)"

deps:
	@tools/deps.sh

# Configure and build one preset. Configuring again is cheap once the cache exists.
$(PRESETS): deps
	cmake --preset $@
	cmake --build --preset $@ -j$(JOBS)

# The harnesses need clang's libFuzzer, so they have their own preset and build folder.
fuzz-build: deps
	cmake --preset fuzz
	cmake --build --preset fuzz -j$(JOBS)

fuzz: fuzz-build
	fuzz/run.sh build/fuzz $(FUZZ_SECONDS)

soak-input: asan
	tools/soak-input.sh build/asan $(SOAK_FRAMES) $(SOAK_SEED)

play: release
	@[ -x build/release/sightline ] || { echo "play: the build made no build/release/sightline" >&2; exit 1; }
	build/release/sightline $(ARGS)

test: asan
	UBSAN_OPTIONS=$${UBSAN_OPTIONS:-print_stacktrace=1} ctest --preset asan -j$(JOBS) --no-tests=error

bench: release
	@shopt -s nullglob; \
	if [ -n "$(BENCH)" ]; then \
	  exe=build/release/bench/$(BENCH); \
	  if [ ! -x "$$exe" ] || [ -d "$$exe" ]; then \
	    echo "bench: no benchmark '$(BENCH)' in build/release/bench/; there are:" >&2; \
	    for f in build/release/bench/*; do [ -f "$$f" ] && [ -x "$$f" ] && echo "  $${f##*/}" >&2; done; \
	    exit 1; \
	  fi; \
	  echo "== $(BENCH)"; "$$exe" $(BENCH_ARGS); \
	else \
	  ran=0; \
	  for exe in build/release/bench/*; do \
	    [ -f "$$exe" ] && [ -x "$$exe" ] || continue; \
	    echo "== $${exe##*/}"; \
	    "$$exe" $(BENCH_ARGS); \
	    ran=$$((ran + 1)); \
	  done; \
	  [ "$$ran" -gt 0 ] || echo "bench: no benchmark programs in build/release/bench/"; \
	fi

# Long runs that `make test` keeps short.
.PHONY: soak
soak: soak-store soak-input

# The store's kill cycle for longer: 5000 runs of the asan build killed at random moments.
SOAK_STORE_CYCLES ?= 5000
.PHONY: soak-store
soak-store: asan
	build/asan/tests/app/store_kill_cycle --exe build/asan/sightline --assets assets \
	  --route tests/app/fixtures/levels/win_level0.json --cycles $(SOAK_STORE_CYCLES) --jobs $(JOBS)

format: deps
	@files="$(CXX_SOURCES)"; \
	if [ -n "$$files" ]; then $(CLANG_FORMAT) -i $$files; fi

format-check: deps
	@files="$(CXX_SOURCES)"; \
	if [ -z "$$files" ]; then echo "format-check: no C++ sources"; exit 0; fi; \
	if $(CLANG_FORMAT) --dry-run --Werror $$files; then \
	  echo "format-check: $$(wc -w <<<"$$files") files formatted"; \
	else \
	  echo "format-check: run 'make format' to fix the files above" >&2; exit 1; \
	fi

# Findings are advice, so they do not fail the target; a missing tool or database does.
tidy: deps
	@command -v $(RUN_CLANG_TIDY) >/dev/null || { echo "tidy: $(RUN_CLANG_TIDY) not found" >&2; exit 1; }
	@command -v $(CLANG_TIDY) >/dev/null || { echo "tidy: $(CLANG_TIDY) not found" >&2; exit 1; }
	cmake --preset debug >/dev/null
	@root=$$(sed 's/[][\.*^$$+?(){}|]/\\&/g' <<<"$(CURDIR)"); dirs="$(TIDY_DIRS)"; \
	regex="^$$root/($${dirs// /|})/.*\.cpp$$"; \
	$(RUN_CLANG_TIDY) -clang-tidy-binary "$$(command -v $(CLANG_TIDY))" -p build/debug -quiet \
	  -j $(JOBS) "$$regex" || echo "tidy: see the findings above (informational)"

clean:
	rm -rf $(addprefix build/,$(PRESETS) fuzz)
	@# The web page and its objects; build/web-deps (the libraries, slow to rebuild) stays.
	rm -rf build/web build/web-obj build/web-test

# --- the web build ----------------------------------------------------------------------------
web-deps:
	@tools/deps.sh --web
	@JOBS=$(JOBS) tools/web-deps.sh

# The navigation library the page loads, as pinned in web/nav/package-lock.json (never committed).
build/web-nav/node_modules/.package-lock.json: web/nav/package.json web/nav/package-lock.json
	mkdir -p build/web-nav
	cp web/nav/package.json web/nav/package-lock.json build/web-nav/
	cd build/web-nav && npm ci --no-audit --no-fund --ignore-scripts
	@touch $@

web: web-deps build/web-nav/node_modules/.package-lock.json
	NODE_PATH=$(WEB_NODE_PATH) cmake --preset web
	NODE_PATH=$(WEB_NODE_PATH) cmake --build --preset web -j$(JOBS)

serve-web:
	@[ -f build/web/index.html ] || { echo "serve-web: no build/web/index.html; run 'make web' first" >&2; exit 1; }
	python3 web/serve.py --host $(HOST) --port $(PORT) --root build/web

# The browser test's own packages, as pinned in tests/web/package-lock.json.
tests/web/node_modules/.package-lock.json: tests/web/package.json tests/web/package-lock.json
	cd tests/web && npm ci --no-audit --no-fund --ignore-scripts
	@touch $@

web-test: web tests/web/node_modules/.package-lock.json
	cd tests/web && node web-test.mjs

# Level 0's frame time is measured beside the desktop's release build, so it is built too.
web-bench: web release tests/web/node_modules/.package-lock.json
	cd tests/web && node web-bench.mjs
