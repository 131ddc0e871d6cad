import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { APP_VERSION } from '@core';
import { projectVersion, versionOfCMakeProject } from './projectVersion';

describe('versionOfCMakeProject', () => {
  it.each([
    ['project(corvane-quoma VERSION 1.0.4 LANGUAGES CXX C ASM)', '1.0.4'],
    ['cmake_minimum_required(VERSION 3.25)\nproject(app VERSION 2.10.0)', '2.10.0'],
    ['project(\n  app\n  VERSION 3.1.7\n  LANGUAGES CXX\n)', '3.1.7'],
    ['PROJECT(app LANGUAGES C VERSION 0.0.1)', '0.0.1'],
    ['project(app VERSION 1.2.3)\nproject(other VERSION 9.9.9)', '1.2.3'],
  ])('reads %j', (text, version) => {
    expect(versionOfCMakeProject(text)).toBe(version);
  });

  it.each([
    ['no project command', 'cmake_minimum_required(VERSION 3.25)'],
    ['a project without a version', 'project(app LANGUAGES CXX)'],
    ['a version of two parts', 'project(app VERSION 1.2)'],
    ['a version of four parts', 'project(app VERSION 1.2.3.4)'],
    ['a commented-out project', '# project(app VERSION 1.2.3)'],
  ])('refuses %s', (_name, text) => {
    expect(() => versionOfCMakeProject(text)).toThrow(
      'CMakeLists.txt names no project(... VERSION x.y.z ...)',
    );
  });
});

describe('the version written once', () => {
  it("is the client package's version", () => {
    const manifest = JSON.parse(readFileSync(new URL('./package.json', import.meta.url), 'utf8')) as {
      version: string;
    };
    expect(manifest.version).toBe(projectVersion());
  });

  it("is the version the client's build puts into the code", () => {
    expect(APP_VERSION).toBe(projectVersion());
  });
});
