// wait-reach.mjs on a small module: what can be on the stack at the wait, and
// what the rules leave out.
//   node --test wait_reach_test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

const kScript = new URL('../../../host/web/wait-reach.mjs', import.meta.url).pathname;

// The module in wasm-dis's layout, the names escaped as the names section has them.
const kModule = String.raw`(module
 (import "a" "a" (func $wait))
 (import "a" "b" (func $invoke_vi (param i32 i32)))
 (elem (i32.const 1) $host::Frame\28\29 $std::__2::__function::__func<host::Clock::Clock\28\29::$_0\2c\20void\20\28\29>::operator\28\29\28\29 $host::Unrelated\28\29)
 (func $main (result i32)
  (call $host::Run\28\29)
 )
 (func $host::Run\28\29
  (call $invoke_vi
   (i32.const 1)
   (i32.const 0)
  )
 )
 (func $host::Frame\28\29 (param $0 i32)
  (call $wait)
 )
 (func $host::Clock::Fire\28\29 (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (i32.const 2)
  )
 )
 (func $std::__2::__function::__func<host::Clock::Clock\28\29::$_0\2c\20void\20\28\29>::operator\28\29\28\29 (param $0 i32)
  (call $host::Frame\28\29
   (local.get $0)
  )
 )
 (func $host::Unrelated\28\29 (param $0 i32)
 )
 (func $CLI::App::parse\28\29 (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (i32.const 2)
  )
 )
 (func $host::Clock::Clock\28\29 (param $0 i32)
  (call_indirect (type $i32_=>_none)
   (local.get $0)
   (i32.const 2)
  )
 )
 (func $host::ParseCommandLine\28int\29 (param $0 i32)
  (call $host::Run\28\29)
 )
 (func $dynCall_vi (param $0 i32) (param $1 i32)
 )
)
`;

test('the wait reaches up through direct calls, exception wrappers and our calls through the table', () => {
  const work = mkdtempSync(join(tmpdir(), 'vorl-wait-reach-'));
  try {
    writeFileSync(join(work, 'module.wat'), kModule);
    execFileSync(process.execPath, [kScript, join(work, 'module.wat'), 'wait', join(work, 'list.txt')]);
    assert.deepEqual(readFileSync(join(work, 'list.txt'), 'utf8').trim().split('\n'), [
      'dynCall_vi',
      'host::Clock::Fire()',
      'host::Frame()',
      'host::Run()',
      'main',
      'std::__2::__function::__func<host::Clock::Clock()::$_0, void ()>::operator()()',
    ]);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});

test('a module whose functions never reach the wait is refused', () => {
  const work = mkdtempSync(join(tmpdir(), 'vorl-wait-reach-'));
  try {
    writeFileSync(join(work, 'module.wat'), kModule);
    assert.throws(() => execFileSync(process.execPath, [kScript, join(work, 'module.wat'), 'nowhere', join(work, 'list.txt')],
                                     { stdio: 'pipe' }), /nothing in .* calls nowhere/);
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
