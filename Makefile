# The two commands of the README: `make play` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo

.PHONY: deps configure build play test bench crashtest clean

deps:
	@bash tools/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

play: build
	./$(BUILD)/app/petalune $(ARGS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

bench: build
	@bash bench/run.sh $(BUILD)

# SIGKILLs at random moments of a played session, each restart checked (SEED= replays a run).
CRASH_RUNS ?= 200
crashtest: build
	python3 tests/crash/crashtest.py ./$(BUILD)/app/petalune --runs $(CRASH_RUNS) $(if $(SEED),--seed $(SEED))

clean:
	rm -rf $(BUILD)
