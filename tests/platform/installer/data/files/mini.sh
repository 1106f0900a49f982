#!/bin/sh
echo tester
