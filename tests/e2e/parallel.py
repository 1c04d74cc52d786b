"""Worlds planted in several prefixes at once: a thread a prefix, each outcome kept for its own
test to report."""

import concurrent.futures

PARALLEL_PREFIXES = 4


def run_in_parallel(function, items, workers=PARALLEL_PREFIXES):
    """Calls function on each value of items ({name: value}) in threads; returns {name: result,
    or the exception it raised}, for each test to report its own."""
    outcomes = {}
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        futures = {name: pool.submit(function, item) for name, item in items.items()}
        for name, future in futures.items():
            try:
                outcomes[name] = future.result()
            except Exception as error:
                outcomes[name] = error
    return outcomes
