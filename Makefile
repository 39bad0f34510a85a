# The two commands of the README: `make play` and `make test`.
BUILD ?= build
# One compiler job a core, but no more than one per free gigabyte (a test file takes up to ~0.8 GB).
JOBS ?= $(shell n=$$(nproc); m=$$(awk '/MemAvailable/ {print int($$2 / 1048576)}' /proc/meminfo); \
          [ "$$m" -lt "$$n" ] 2>/dev/null && n=$$m; [ "$$n" -lt 1 ] && n=1; echo $$n)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
FUZZ_SECONDS ?= 60

.PHONY: deps configure build play test bench sim crashtest fuzz clean web web-build

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# Only the game and what it loads (the built-in packages): no test programs, tools or benchmarks.
play: configure
	@cmake --build $(BUILD) -j $(JOBS) --target petalune
	./$(BUILD)/app/petalune $(ARGS)

test: build web-build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The web version (emscripten, libraries from Debian sources cached in $(BUILD)/web/libs), served
# on loopback: open the address it prints (WEB_PORT= picks the port).
WEB_PORT ?= 8080
web-build: configure
	@bash tools/install-deps.sh web
	@cmake --build $(BUILD) -j $(JOBS) --target packages
	@bash tools/web/build.sh $(BUILD) $(JOBS)

web: web-build
	@python3 tools/web/serve.py $(BUILD)/web/site --port $(WEB_PORT)

bench: build
	@bash bench/run.sh $(BUILD)

# The economy simulator on the shipped content (README "Economy simulator"); SIM_ARGS= passes options.
sim: build
	./$(BUILD)/tools/economysim/economysim --out $(BUILD)/economy-report $(SIM_ARGS)

# SIGKILLs at random moments of a played session, each restart checked (SEED= replays a run).
CRASH_RUNS ?= 200
crashtest: build
	python3 tests/crash/crashtest.py ./$(BUILD)/app/petalune --runs $(CRASH_RUNS) $(if $(SEED),--seed $(SEED))

# libFuzzer targets of tests/fuzz, built with clang into build-fuzz, FUZZ_SECONDS each.
fuzz:
	@FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) bash tests/fuzz/run.sh

clean:
	rm -rf $(BUILD)
